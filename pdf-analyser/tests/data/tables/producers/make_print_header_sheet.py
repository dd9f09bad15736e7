#!/usr/bin/python3
"""A sheet over three pages under a print header: the title in the middle,
a fixed date on the right, a county column and five figure columns. Run
with /usr/bin/python3 (openpyxl) and LibreOffice on the path:
    make_print_header_sheet.py OUTDIR
writes OUTDIR/calc_print_header.pdf."""
import os
import subprocess
import sys
import tempfile

from openpyxl import Workbook
from openpyxl.styles import Font

out = sys.argv[1] if len(sys.argv) > 1 else "."
wb = Workbook()
ws = wb.active
ws.title = "Totals"
head = ["County", "North", "South", "East", "West", "Total"]
ws.append(head)
for c in ws[1]:
    c.font = Font(bold=True)
for r in range(1, 121):
    figures = [(r * 37 + k * 101) % 900 + 10 for k in range(5)]
    figures[4] = sum(figures[:4])
    ws.append([f"County {r:03d}"] + figures)
ws.column_dimensions["A"].width = 16
for col in "BCDEF":
    ws.column_dimensions[col].width = 11
ws.print_title_rows = "1:1"
ws.oddHeader.center.text = "&BRiver Valley Water Totals"
ws.oddHeader.right.text = "3/14/2024"
ws.page_setup.orientation = "portrait"
with tempfile.TemporaryDirectory() as tmp:
    xlsx = os.path.join(tmp, "calc_print_header.xlsx")
    wb.save(xlsx)
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", out, xlsx], check=True,
                   stdout=subprocess.DEVNULL)
