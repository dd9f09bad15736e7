#!/usr/bin/python3
"""Makes repeated_title_calc.pdf: a sheet whose page header prints its title on
every page, exported by LibreOffice Calc. Needs python3-openpyxl and soffice.
Run from anywhere."""
import os, subprocess, tempfile
from openpyxl import Workbook

here = os.path.dirname(os.path.abspath(__file__))
wb = Workbook()
ws = wb.active
ws.title = "Stock"
ws.oddHeader.left.text = "Warehouse Stock Count"
ws.oddHeader.right.text = "&A"
for col, width in zip("ABCD", (24, 10, 10, 16)):
    ws.column_dimensions[col].width = width
ws.oddFooter.center.text = "Page &P of &N"
ws.append(["Item", "Shelf", "Count", "Checked by"])
names = ["bolts", "nuts", "washers", "screws", "hinges", "brackets", "rivets", "springs"]
people = ["Ada", "Ben", "Cleo", "Dev"]
for i in range(1, 141):
    ws.append([f"{names[i % len(names)]} lot {i}", f"S{(i * 7) % 23 + 1}", (i * 37) % 500 + 3, people[i % len(people)]])
with tempfile.TemporaryDirectory() as work:
    src = os.path.join(work, "repeated_title_calc.xlsx")
    wb.save(src)
    subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", work, src], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.replace(os.path.join(work, "repeated_title_calc.pdf"), os.path.join(here, "repeated_title_calc.pdf"))
