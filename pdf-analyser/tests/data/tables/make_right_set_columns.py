#!/usr/bin/python3
"""Remakes right_set_columns*.pdf: a two-column table set as a right-to-left
print sets one, every cell flush right in its column and the cells' wrapped
lines ragged on the left, ruled only under its header with the rule drawn
from the margin. It runs over a page break inside a row: the second page
repeats the header over that row's rest, in the last column alone. Then, as
the negative, a flush-right paragraph under a ruled line of two pieces, none
of its lines ending under the first. In DejaVu Serif, DejaVu Sans and Noto
Sans. Needs python3-reportlab."""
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
ROWS = [("address", ["Contact details for a person", "or for the people of a group"]),
        ("article", ["A piece of content that stands", "on its own and may be sent", "out or used again"]),
        ("aside", ["Content only loosely tied", "to the main text"]),
        ("footer", ["The closing part of a section"]),
        ("header", ["The opening part of a page,", "often with its title"]),
        ("main", ["The main content of the body"])]
PROSE = ["This paragraph is set flush right under a ruled line",
         "whose two pieces name the parts that follow, and",
         "none of its lines ends under the first piece."]

here = os.path.dirname(os.path.abspath(__file__))
for suffix, path in FACES.items():
    font = "F" + (suffix or "_dejavu_serif")
    pdfmetrics.registerFont(TTFont(font, path))
    c = canvas.Canvas(os.path.join(here, f"right_set_columns{suffix}.pdf"), pagesize=A4, invariant=1)
    w, h = A4
    size, lead, row_gap = 11, 14, 6
    left, first_end, last_end, right = 66.6, 259, 457, 462.6
    c.setLineWidth(0.5)

    def header(y):
        c.drawRightString(first_end, y, "Element")
        c.drawRightString(last_end, y, "Description")
        c.line(left, y - 5, right, y - 5)
        return y - 20

    def rows(y, rows, name=True):
        for n, lines in rows:
            if n:
                c.drawRightString(first_end, y, n)
            for line in lines:
                c.drawRightString(last_end, y, line)
                y -= lead
            y -= row_gap
        return y

    c.setFont(font, size)
    y = h - 80
    for line in ["The elements of a page, each with what it holds, in a table",
                 "that runs on over the page break below it."]:
        c.drawRightString(last_end, y, line)
        y -= lead
    y -= 20
    y = rows(header(y), ROWS[:2])
    # The page ends inside the third row: its first line here, the rest over.
    y = rows(y, [("aside", ["Content only loosely tied"])])
    c.showPage()
    c.setFont(font, size)
    y = h - 70
    y = rows(header(y), [("", ["to the main text, shown as", "a side bar or a box"])] + ROWS[3:])
    y -= 30
    c.drawRightString(first_end, y, "Notes")
    c.drawRightString(last_end, y, "Remarks")
    c.line(left, y - 5, right, y - 5)
    y -= 20
    for line in PROSE:
        c.drawRightString(last_end, y, line)
        y -= lead
    y -= 30
    c.drawRightString(last_end, y, "The last line stands alone.")
    c.showPage()
    c.save()
