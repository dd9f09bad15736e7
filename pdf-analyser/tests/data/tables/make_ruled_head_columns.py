#!/usr/bin/python3
"""Remakes ruled_head_columns*.pdf: a page of prose in two columns under a
running head ruled right across both ("Field notes", "Spring" and "Page 3"
flush right), the case the header-rule guard against column splits must leave
alone; and ruled_head_label*.pdf, the same page whose left column opens with a
label line alone ("March"), both columns' prose a line lower. In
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
LEFT = ("The river rose early this year and the lower meadows were under water by the "
        "second week of March. We moved the traps to the higher bank and counted the "
        "birds from the old bridge each morning before the mist lifted from the fields.")
RIGHT = ("Along the hedge the first leaves came out a fortnight later than last spring. "
         "The wrens were nesting in the ivy again, and a pair of kestrels took over the "
         "barn where the owls had been, which kept the smaller birds away from the yard.")


def wrap(c, font, size, text, width):
    lines, cur = [], ""
    for w in text.split():
        t = (cur + " " + w).strip()
        if c.stringWidth(t, font, size) > width and cur:
            lines.append(cur)
            cur = w
        else:
            cur = t
    return lines + [cur]


here = os.path.dirname(os.path.abspath(__file__))
for suffix, path in FACES.items():
    font = "F" + (suffix or "_dejavu_serif")
    pdfmetrics.registerFont(TTFont(font, path))
    for name, label in (("ruled_head_columns", None), ("ruled_head_label", "March")):
        c = canvas.Canvas(os.path.join(here, f"{name}{suffix}.pdf"), pagesize=A4, invariant=1)
        w, h = A4
        size, lead, x0, x1, col = 10, 13, 56, 310, 230
        top = h - 60
        c.setFont(font, size)
        c.drawString(x0, top, "Field notes")
        c.drawString(x0 + 110, top, "Spring")
        c.drawRightString(x1 + col, top, "Page 3")
        c.setLineWidth(0.5)
        c.line(x0, top - 4, x1 + col, top - 4)
        for x, text in ((x0, LEFT), (x1, RIGHT)):
            y = top - 22
            if label:
                if x == x0:
                    c.drawString(x, y, label)
                y -= lead
            for _ in range(4):
                for line in wrap(c, font, size, text, col):
                    c.drawString(x, y, line)
                    y -= lead
                y -= lead
        c.showPage()
        c.save()
