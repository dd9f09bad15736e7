#!/usr/bin/python3
# Makes the fixtures of tables ruled by horizontal rules alone: a table with
# a top rule, a rule under its header and a bottom rule (the booktabs style),
# and two tables ruled by short segments broken at their column boundaries.
# Run from this folder: /usr/bin/python3 make_rule_fixtures.py (needs reportlab).
import os

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))

PROSE = [
    "The trial followed four groups of patients over two years and",
    "recorded their age and the outcome at the last visit of the study.",
]


def prose(c, y):
    c.setFont("Helvetica", 11)
    for line in PROSE:
        c.drawString(72, y, line)
        y -= 15
    return y


def booktabs():
    c = canvas.Canvas(os.path.join(HERE, "rl_booktabs.pdf"), pagesize=A4)
    c.setFont("Helvetica-Bold", 16)
    c.drawString(72, 760, "Trial results")
    y = prose(c, 730)
    rows = [("Group", "Patients", "Mean age", "Outcome"), ("Control", "42", "61.5", "Stable"),
            ("Low dose", "40", "59.8", "Improved"), ("High dose", "38", "62.1", "Improved"),
            ("Placebo", "41", "60.4", "Stable"), ("Withdrawn", "6", "58.0", "Unknown")]
    xs = [80, 200, 300, 400]
    top = y - 20
    c.setLineWidth(1)
    c.line(72, top, 500, top)
    c.setFont("Helvetica", 11)
    row_y = top - 14
    for i, row in enumerate(rows):
        for x, cell in zip(xs, row):
            c.drawString(x, row_y, cell)
        if i == 0:
            c.setLineWidth(0.5)
            c.line(72, row_y - 6, 500, row_y - 6)
            row_y -= 22
        else:
            row_y -= 18
    c.setLineWidth(1)
    c.line(72, row_y + 8, 500, row_y + 8)
    c.setFont("Helvetica", 11)
    c.drawString(72, row_y - 20, "The groups did not differ in age at the start of the trial.")
    c.save()


def stacked_grids():
    c = canvas.Canvas(os.path.join(HERE, "rl_stacked_grids.pdf"), pagesize=A4)
    tables = [
        (720, [("Town", "Rain", "Sun"), ("Bergen", "230", "1200"), ("Oslo", "76", "1700")]),
        (480, [("Port", "Ships", "Cargo"), ("Rotterdam", "290", "440"), ("Hamburg", "110", "120")]),
    ]
    c.setFont("Helvetica", 11)
    c.drawString(72, 560, "Both tables come from the yearbook of the harbour office.")
    for top, rows in tables:
        bounds = [72, 190, 290, 390]
        for r in range(len(rows) + 1):
            y = top - 20 * r
            for a, b in zip(bounds, bounds[1:]):
                c.line(a + 2, y, b - 2, y)
        for r, row in enumerate(rows):
            for x, cell in zip(bounds, row):
                c.drawString(x + 6, top - 20 * r - 14, cell)
    c.save()


if __name__ == "__main__":
    booktabs()
    stacked_grids()
