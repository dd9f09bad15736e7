#!/usr/bin/python3
"""Rebuilds calc_election_figures.pdf: a long results sheet written with
openpyxl and printed to PDF by LibreOffice Calc. Needs python3-openpyxl and
soffice; the tests do not.

One row per state abbreviation (51 rows over two pages), seven figure
columns in a small font on narrow rows, some cells empty, thin borders.

Usage: make_calc_numeric.py OUT_DIR
"""
import os
import subprocess
import sys
import tempfile

from openpyxl import Workbook
from openpyxl.styles import Border, Font, Side

STATES = ("AL AK AZ AR CA CO CT DE DC FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO "
          "MT NE NV NH NJ NM NY NC ND OH OK OR PA RI SC SD TN TX UT VT VA WA WV WI WY").split()
HEAD = ["State", "Votes A", "Votes B", "Votes C", "Votes D", "Votes E", "Other", "Total"]


def figure(r, c):
    if (r * 5 + c * 3) % 13 == 0:
        return None  # an empty cell
    return [702, 53, 98, 914, 1203, 47, 30512][c] + (r * 7919 + c * 104729) % 5000 * (c + 1)


def main():
    out = sys.argv[1]
    wb = Workbook()
    ws = wb.active
    thin = Side(style="thin")
    box = Border(left=thin, right=thin, top=thin, bottom=thin)
    small = Font(name="Liberation Sans", size=7)
    ws.append(HEAD)
    for r, state in enumerate(STATES):
        ws.append([state] + [figure(r, c) for c in range(7)])
    for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=len(HEAD)):
        for cell in row:
            cell.border = box
            cell.font = Font(name="Liberation Sans", size=7, bold=cell.row == 1)
    for r in range(1, ws.max_row + 1):
        ws.row_dimensions[r].height = 9
    ws.column_dimensions["A"].width = 6
    for c in "BCDEFGH":
        ws.column_dimensions[c].width = 9
    ws.print_title_rows = "1:1"
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "calc_election_figures.xlsx")
        wb.save(path)
        subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", out, path],
                       check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
