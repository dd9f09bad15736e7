#!/usr/bin/python3
"""Remakes split_other_head_*.pdf: a two-column table of short names beside
their meanings, ruled only under its header as Writer sets pandoc's tables,
fills page 1 to its foot; page 2 opens with another header over the same
columns ("Option", "Effect"), its rows' first cells short and the first one
empty, the gap between the columns wide enough for two text columns. Another
header after the break starts another table: nothing of page 2 joins page
1's table. In Noto Serif, DejaVu Sans and Noto Sans. Needs
python3-reportlab."""
import os
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FACES = {
    "_noto_serif": "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "_dejavu_sans": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "_noto_sans": "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
}
FIRST = [("berth", ["Where the ship lies at the quay."]),
         ("crane", ["The crane that lifts the cargo out", "of the hold."]),
         ("pilot", ["Who brings the ship in."]),
         ("tide", ["The hour of high water."]),
         ("draft", ["How deep the hull lies."])]
SECOND = [("", ["Each option below is read once"]),
          ("lights", ["Turns the quay lights on."]),
          ("horn", ["Sounds the fog horn at the", "harbour mouth."]),
          ("gate", ["Opens the lock gate."]),
          ("ramp", ["Lowers the ramp."])]

here = os.path.dirname(os.path.abspath(__file__))
for suffix, path in FACES.items():
    font = "F" + suffix
    pdfmetrics.registerFont(TTFont(font, path))
    c = canvas.Canvas(os.path.join(here, f"split_other_head{suffix}.pdf"), pagesize=A4, invariant=1)
    w, h = A4
    size, lead, pitch = 11, 16.3, 20
    left, second, right = 72.1, 270.1, 462.6
    c.setLineWidth(0.1)

    def header(y, a, b):
        c.drawString(left, y, a)
        c.drawString(second, y, b)
        c.line(66.6, y - 4, right, y - 4)
        return y - pitch

    def rows(y, rows):
        for name, lines in rows:
            if name:
                c.drawString(left, y, name)
            for k, line in enumerate(lines):
                c.drawString(second, y - k * lead, line)
            y -= (len(lines) - 1) * lead + pitch
        return y

    c.setFont(font, size)
    y = h - 80
    c.setFont(font, 16)
    c.drawString(left, y, "Harbour settings")
    y -= 28
    c.setFont(font, size)
    for line in ["The harbour office keeps the names below and reads them again after",
                 "every change of tide, each beside what it means, and the berth planner",
                 "reads them before a ship comes in."]:
        c.drawString(left, y, line)
        y -= lead
    y -= 12
    y = header(y, "Setting", "Meaning")
    # Enough rows to reach the page's foot.
    while y > 100:
        y = rows(y, FIRST)
    c.showPage()
    c.setFont(font, size)
    y = h - 87
    y = rows(header(y, "Option", "Effect"), SECOND * 6)
    c.showPage()
    c.save()
