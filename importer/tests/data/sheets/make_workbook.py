#!/usr/bin/python3
# Writes report.xlsx with openpyxl: the source of the spreadsheet fixtures.
import datetime
import sys

import openpyxl
from openpyxl.styles import Font

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Sales"
ws.append(["Region", "Units", "Price", "Share", "Shipped", "Total"])
rows = [
    ("North", 1234567, 12.5, 0.125, datetime.date(2023, 3, 15)),
    ("South", 250, 3.25, 0.5, datetime.date(2024, 2, 29)),
    ("East", 42, 1000, 0.0333, datetime.date(1999, 12, 31)),
]
for i, (region, units, price, share, shipped) in enumerate(rows, start=2):
    ws.append([region, units, price, share, shipped, f"=B{i}*C{i}"])
    ws[f"B{i}"].number_format = "#,##0"
    ws[f"C{i}"].number_format = '"$"#,##0.00'
    ws[f"D{i}"].number_format = "0.00%"
    ws[f"E{i}"].number_format = "yyyy-mm-dd"
    ws[f"F{i}"].number_format = "#,##0.00"
ws["A6"] = "Hidden row"
ws.row_dimensions[6].hidden = True
ws["G1"] = "Internal"
ws["G2"] = "secret"
ws.column_dimensions["G"].hidden = True
ws["A7"] = "Merged note"
ws.merge_cells("A7:C7")
ws["A8"] = True
ws["B8"] = False
ws["C8"] = "=1/0"
ws["D8"] = 1.5
ws["D8"].number_format = "[h]:mm:ss"
ws["E8"] = 0.75
ws["E8"].number_format = "h:mm"
ws["F8"] = 2.5e-5
ws["F8"].number_format = "0.00E+00"
ws["A9"] = 1.25
ws["A9"].number_format = "# ?/?"
ws["B9"] = 1000
ws["B9"].number_format = '#,##0 [$\u20ac-407]'
ws["C9"] = "Bold text"
ws["C9"].font = Font(bold=True)

notes = wb.create_sheet("Notes")
notes["A1"] = "Topic"
notes["B1"] = "Detail"
notes["A2"] = "Pipes | and *stars*"
notes["B2"] = "Caf\u00e9 \u00fcber \u4e2d\u6587"
notes["A3"] = 45000.75
notes["A3"].number_format = "m/d/yy h:mm"

hidden = wb.create_sheet("Archive")
hidden["A1"] = "should not appear"
hidden.sheet_state = "hidden"

wb.save(sys.argv[1] if len(sys.argv) > 1 else "report.xlsx")
