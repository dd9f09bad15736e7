#!/usr/bin/python3
"""Rebuilds the spreadsheet-export fixtures: workbooks written with openpyxl,
printed to PDF by LibreOffice Calc. Needs python3-openpyxl and soffice; the
tests do not.

calc_wide_grid.pdf: a bordered 12-column table whose borders run on over
  empty columns, a label cell merged over two rows, a bold total row, and
  a page header and footer.
calc_plain_sheet.pdf: the same figures without borders, printed with the
  sheet's grid lines.

Usage: make_calc_sheets.py OUT_DIR
"""
import os
import subprocess
import sys
import tempfile

from openpyxl import Workbook
from openpyxl.styles import Border, Font, Side

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov"]
REGIONS = ["North", "South", "East", "West", "Central", "Coast", "Hills", "Valley"]


def figures(r, c):
    if (r * 7 + c * 3) % 11 == 0:
        return None  # an empty cell
    return 100 + (r * 37 + c * 53) % 900


def fill(ws, bordered):
    thin = Side(style="thin")
    box = Border(left=thin, right=thin, top=thin, bottom=thin)
    ws.append(["Region"] + MONTHS)
    for c in range(1, 13):
        ws.cell(row=1, column=c).font = Font(bold=True)
    for r, region in enumerate(REGIONS):
        ws.append([region] + [figures(r, c) for c in range(len(MONTHS))])
    # A label merged over two rows: the second row has no label of its own.
    ws.append(["Reserve"] + [figures(9, c) for c in range(len(MONTHS))])
    ws.append([None] + [figures(10, c) for c in range(len(MONTHS))])
    ws.merge_cells(start_row=ws.max_row - 1, start_column=1, end_row=ws.max_row, end_column=1)
    total_row = ws.max_row + 1
    ws.append(["Grand Total"] + [sum(ws.cell(row=r, column=c + 2).value or 0 for r in range(2, total_row))
                                 for c in range(len(MONTHS))])
    for c in range(1, 13):
        ws.cell(row=total_row, column=c).font = Font(bold=True)
    if bordered:
        # Borders run on over twelve empty columns to the right.
        for r in range(1, total_row + 1):
            for c in range(1, 25):
                ws.cell(row=r, column=c).border = box
    ws.column_dimensions["A"].width = 12
    for c in "BCDEFGHIJKL":
        ws.column_dimensions[c].width = 6
    ws.page_setup.orientation = "landscape"
    ws.page_setup.fitToWidth = 1
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_setup.fitToHeight = 0
    ws.oddHeader.center.text = "Green file"
    ws.oddFooter.center.text = "Green file, Page &P"


def main():
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        for name, bordered in (("calc_wide_grid", True), ("calc_plain_sheet", False)):
            wb = Workbook()
            fill(wb.active, bordered)
            if not bordered:
                wb.active.print_options.gridLines = True
            path = os.path.join(work, name + ".xlsx")
            wb.save(path)
            subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", out, path],
                           check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
