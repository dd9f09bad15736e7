#!/usr/bin/python3
"""Remakes indented_rules*.pdf: lines indented as a list item's text under a
ruled line of two pieces, the rule drawn from the margin, which a table
indented with its header must not be taken for: running prose whose lines
run across the gap, then short list items that fill one piece's place
alone. In DejaVu Serif, DejaVu Sans and Noto Sans. Needs python3-reportlab."""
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
PROSE = ["The reader keeps each note with the file it belongs to, and reads",
         "them again when the program starts, so that a note written in one",
         "session is shown in the next one without being asked for."]
ITEMS = ["- read the file", "- check the names", "- write the result"]

here = os.path.dirname(os.path.abspath(__file__))
for suffix, path in FACES.items():
    font = "F" + (suffix or "_dejavu_serif")
    pdfmetrics.registerFont(TTFont(font, path))
    c = canvas.Canvas(os.path.join(here, f"indented_rules{suffix}.pdf"), pagesize=A4, invariant=1)
    w, h = A4
    size, lead, margin, indent = 11, 15, 60, 80
    c.setLineWidth(0.5)
    y = h - 80
    c.setFont(font, size)
    c.drawString(margin, y, "Notes on the reader, kept in two parts below.")
    y -= 30
    for head, lines in ((("Step one", "see below"), PROSE), (("Inputs", "Outputs"), ITEMS)):
        c.drawString(indent, y, head[0])
        c.drawString(300, y, head[1])
        c.line(margin, y - 5, 535, y - 5)
        y -= 20
        for line in lines:
            c.drawString(indent, y, line)
            y -= lead
        y -= 30
    c.drawString(margin, y, "Both parts are read again at the next start.")
    c.showPage()
    c.save()
