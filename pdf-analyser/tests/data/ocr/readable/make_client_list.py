#!/usr/bin/python3
"""A client list of names, contract numbers and dates (the rows of the Excel 365
client list of the handed-over samples, repeated), as HTML for Chromium to print."""
import sys
NAMES = (["Forster, Mark"] * 2 + ["Horn, Ein"] + ["SUS GmbH"] * 13 + ["Ingh. Steinbüro", "Jochen Mann GmbH"]
         + ["Ackermann XXXXXXXXXXXXXXXXXX GmbH"] * 5 + ["Justus und Söhne"] + ["Karls GmbH"] * 4
         + ["Santa, Klaus"])
rows = int(sys.argv[1])
out = ["<!doctype html><meta charset=utf-8><style>body{font:11px sans-serif}td,th{padding:1px 6px;"
       "border:1px solid #999}table{border-collapse:collapse}</style><table>",
       "<tr><th>Name<th>Vers.-Nummer<th>RG Nr.<th>Fällig von"]
for i in range(rows):
    out.append("<tr><td>%s<td>%d %s<td>55.55.%04d<td>01.01.2025" % (
        NAMES[i % len(NAMES)], [11, 22][i % 2] + (i // 2) % 20, str(1 + i % 2) * 9, 5555 + i))
out.append("</table>")
open("client-list-%d.html" % rows, "w").write("\n".join(out))
