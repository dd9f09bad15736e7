#!/usr/bin/python3
"""Rebuilds two sheets drawn the way a spreadsheet's export draws a price
grid (python3-reportlab; the tests do not need it): each row a fill from
the second column to the last, the label cells filled on their own, and the
column borders thin filled rectangles (1.5 pt wide) over the grid's height;
the header row above the fills, bare.

ruled_fills.pdf: the rules part the week columns that each row's one fill
  covers.
ruled_fills_page_rule.pdf: the same fills, the only thin rectangle a rule
  that runs down the page through the table (a layout's column rule): the
  grid stays as the fills draw it.

Usage: make_ruled_fills.py OUT_DIR
"""
import os
import sys

from reportlab.lib.pagesizes import A4, landscape
from reportlab.pdfgen import canvas

HEAD = ["Product", "Supplier", "4/1", "4/8", "4/15", "4/22", "4/29", "5/6"]
ROWS = [["Kerosene", "North Fuels"], ["Diesel", "North Fuels"], ["Gasoline", "Lake Energy"],
        ["Propane", "Lake Energy"], ["Heating oil", "North Fuels"]]
X = [40, 130, 230, 275, 320, 365, 410, 455, 500]
ROW_H, TOP = 18.0, 450.0


def sheet(path, ruled):
    c = canvas.Canvas(path, pagesize=landscape(A4))
    c.setFont("Helvetica-Bold", 8)
    for k, h in enumerate(HEAD):
        c.drawString(X[k] + 3, TOP + 5, h)
    c.setFont("Helvetica", 8)
    for r, row in enumerate(ROWS):
        y = TOP - (r + 1) * ROW_H
        c.setFillGray(0.93 if r % 2 else 0.97)
        c.rect(X[1], y, X[-1] - X[1], ROW_H, stroke=0, fill=1)
        c.setFillGray(0.88)
        c.rect(X[0], y, X[1] - X[0], ROW_H, stroke=0, fill=1)
        c.setFillGray(0.0)
        c.drawString(X[0] + 3, y + 5, row[0])
        c.drawString(X[1] + 3, y + 5, row[1])
        for k in range(2, len(HEAD)):
            c.drawRightString(X[k + 1] - 3, y + 5, f"{2 + (r * 7 + k * 3) % 10 / 10 + r / 100:.4f}")
    c.setFillGray(0.0)
    bottom = TOP - len(ROWS) * ROW_H
    if ruled:
        for x in X:
            c.rect(x - 0.75, bottom, 1.5, TOP + ROW_H - bottom, stroke=0, fill=1)
    else:
        c.rect(300, 60, 1.5, 480, stroke=0, fill=1)
    c.drawString(40, 100, "Prices in dollars a gallon, delivered.")
    c.showPage()
    c.save()


out = sys.argv[1] if len(sys.argv) > 1 else "."
sheet(os.path.join(out, "ruled_fills.pdf"), True)
sheet(os.path.join(out, "ruled_fills_page_rule.pdf"), False)
