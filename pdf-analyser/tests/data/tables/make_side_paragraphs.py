#!/usr/bin/python3
"""Remakes side_paragraphs*.pdf: two paragraphs side by side under a ruled
line of three pieces, nothing under the first piece, their lines all at one
pitch; the case a table whose first column is empty (pictures that do not
print) must not be taken for. In DejaVu Serif, DejaVu Sans and Noto Sans.
Needs python3-reportlab."""
import os
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FACES = {
    "": "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "_dejavu_sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "_noto_sans": "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
}
LEFT = ["The morning walk goes", "along the river to the", "old mill and back over", "the hill by the church."]
RIGHT = ["The evening walk keeps", "to the town, past the", "market and the harbour", "wall to the lighthouse."]

here = os.path.dirname(os.path.abspath(__file__))
for suffix, path in FACES.items():
    font = "F" + (suffix or "_dejavu_serif")
    pdfmetrics.registerFont(TTFont(font, path))
    c = canvas.Canvas(os.path.join(here, f"side_paragraphs{suffix}.pdf"), pagesize=A4, invariant=1)
    w, h = A4
    size, lead = 11, 14
    c.setLineWidth(0.5)
    c.setFont(font, size)
    y = h - 80
    c.drawString(72, y, "Two walks are offered to guests of the house.")
    y -= 30
    for x, text in ((72, "Walks"), (180, "Morning"), (340, "Evening")):
        c.drawString(x, y, text)
    c.line(67, y - 5, 520, y - 5)
    y -= 20
    for left, right in zip(LEFT, RIGHT):
        c.drawString(180, y, left)
        c.drawString(340, y, right)
        y -= lead
    y -= 30
    c.drawString(72, y, "Both walks start at the front door.")
    c.showPage()
    c.save()
