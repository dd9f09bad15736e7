#!/usr/bin/python3
"""Makes the ReportLab fixtures of the line-joining tests, next to this script.

caution_label.pdf: a two-column page whose notes carry a small bold badge
("CAUTION", half the text's size, a little above its baseline) set a few
points before the note's line.
Needs python3-reportlab: /usr/bin/python3 make_joins.py
"""
import os

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = letter

NOTE = ["If you are filing this form", "for a foreign trust, you may have",
        "to file another return by the", "fifteenth day of the third month."]
BODY = ["The personal representative must file the return for a",
        "deceased person who was required to file a return for",
        "the year. A personal representative can be an executor,",
        "administrator, or anyone who is in charge of the property."]


def caution_label():
    c = canvas.Canvas(os.path.join(HERE, "caution_label.pdf"), pagesize=letter, invariant=1)
    for col, x0 in enumerate((42, 312)):
        y = H - 80
        for n in range(3):
            for line in BODY:
                c.setFont("Helvetica", 9.5)
                c.drawString(x0, y, line)
                y -= 12
            y -= 8
            for i, line in enumerate(NOTE):
                c.setFont("Helvetica-Oblique", 9.5)
                c.drawString(x0 + 31, y, line)
                if i == 2:
                    c.setFont("Helvetica-Bold", 4.8)
                    c.drawString(x0 + 2, y + 1.3, "CAUTION")
                y -= 12
            y -= 8
    c.save()


if __name__ == "__main__":
    caution_label()
