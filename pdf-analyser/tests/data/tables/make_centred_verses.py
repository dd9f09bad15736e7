#!/usr/bin/python3
"""Remakes centred_verses*.pdf: centred lines under a ruled line of two
pieces, the case a table whose cells are all centred must not be taken
for: verses centred on the head's first piece, wider than it and running
past the gap before the second, and a signature's lines centred under one
piece of a ruled "Signed / Witnessed" line with nothing under the other. In
DejaVu Serif, DejaVu Sans and Noto Sans. Needs python3-reportlab."""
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
VERSES = ["The boats come in along the quay",
          "with lanterns lit and nets hung dry,",
          "the gulls go quiet on the wall",
          "and all the harbour hears the tide",
          "turn slowly under the last light."]
SIGNATURE = ["Anna Berg", "Harbour Master", "Quay Street 4"]

here = os.path.dirname(os.path.abspath(__file__))
for suffix, path in FACES.items():
    font = "F" + (suffix or "_dejavu_serif")
    pdfmetrics.registerFont(TTFont(font, path))
    c = canvas.Canvas(os.path.join(here, f"centred_verses{suffix}.pdf"), pagesize=A4, invariant=1)
    w, h = A4
    size, lead, left, right = 11, 16, 60, 535
    c.setLineWidth(0.5)
    y = h - 80
    for head, lines in ((("Verses", "Evening"), VERSES), (("Signed", "Witnessed"), SIGNATURE)):
        c.setFont(font, size)
        c.drawCentredString(200, y, head[0])
        c.drawCentredString(420, y, head[1])
        c.line(left, y - 5, right, y - 5)
        y -= 22
        for line in lines:
            c.drawCentredString(200, y, line)
            y -= lead
        y -= 40
    c.drawString(left, y, "Both copies are kept at the office until the end of the season.")
    c.showPage()
    c.save()
