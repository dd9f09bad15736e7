#!/usr/bin/python3
"""Remakes calc_orders.pdf: an order sheet written with python3-openpyxl
(left-aligned text, a date column, right-aligned prices under left-aligned
headers) and printed to PDF by LibreOffice Calc.

Run: /usr/bin/python3 make_calc_fixture.py (needs soffice and python3-openpyxl)."""
import datetime
import os
import shutil
import subprocess
import tempfile

import openpyxl
from openpyxl.styles import Font

HERE = os.path.dirname(os.path.abspath(__file__))


def sheet(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Orders"
    ws.append(("Order", "Customer", "Date", "Unit price", "Total"))
    for row in [("A-1001", "Harbour Books", "2026-03-02", 12.5, 250),
                ("A-1002", "Mill Lane Bakery", "2026-03-05", 4.75, 95),
                ("A-1003", "North Cycles", "2026-03-09", 120, 480),
                ("A-1004", "Quayside Cafe", "2026-03-12", 3.2, 64),
                ("A-1005", "Riverside Garage", "2026-03-15", 45, 900)]:
        ws.append((row[0], row[1], datetime.date.fromisoformat(row[2]), row[3], row[4]))
    for c in ws[1]:
        c.font = Font(bold=True)
    for row in ws.iter_rows(min_row=2):
        row[2].number_format = "YYYY-MM-DD"
        row[3].number_format = "0.00"
        row[4].number_format = "#,##0.00"
    for col, width in zip("ABCDE", (9, 18, 11, 10, 10)):
        ws.column_dimensions[col].width = width
    wb.save(path)


def main():
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "calc_orders.xlsx")
        sheet(src)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                        "--convert-to", "pdf", "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.move(os.path.join(tmp, "calc_orders.pdf"), os.path.join(HERE, "calc_orders.pdf"))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
