#!/usr/bin/python3
# Writes hidden.xlsx with openpyxl: a sheet with a hidden column and hidden
# rows, one merge across the hidden column and one whose first row is hidden.
import sys

import openpyxl

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Staff"
ws.append(["Name", "Internal note", "Team", "Hours"])
ws.append(["Ada", "confidential: review", "Core", 38])
ws.append(["Bob", "salary talk", "Ops", 40])
ws.append(["Cy", "ok", "Core", 12])
ws.append(["Total across", None, None, 90])
ws.merge_cells("A5:C5")
ws.append(["Moved", None, "Ops", 1])
ws.append([None, None, "Core", 2])
ws.merge_cells("A6:A7")
ws.column_dimensions["B"].hidden = True
ws.row_dimensions[3].hidden = True
ws.row_dimensions[6].hidden = True
wb.save(sys.argv[1] if len(sys.argv) > 1 else "hidden.xlsx")
