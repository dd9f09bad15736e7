#!/usr/bin/env python3
"""Makes rtl_glyphs.pdf: Arabic and Hebrew lines with European digits, each
glyph shown on its own in visual order (left to right), as printer drivers
write right-to-left text. Needs python3-reportlab and the Noto Sans Arabic and
Hebrew fonts."""
import os
import re

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONTS = "/usr/share/fonts/truetype/noto/"
pdfmetrics.registerFont(TTFont("Ar", FONTS + "NotoSansArabic-Regular.ttf"))
pdfmetrics.registerFont(TTFont("He", FONTS + "NotoSansHebrew-Regular.ttf"))
here = os.path.dirname(os.path.abspath(__file__))
c = canvas.Canvas(os.path.join(here, "rtl_glyphs.pdf"), pagesize=(595, 842))


def line(font, logical, y, size=16, right=540):
    # Visual order of a right-to-left line whose digit runs read left to right.
    tokens = re.findall(r"[0-9]+(?:-[0-9]+)*|.", logical)
    glyphs = "".join(reversed(tokens))
    widths = [pdfmetrics.stringWidth(g, font, size) for g in glyphs]
    x = right - sum(widths)
    for g, w in zip(glyphs, widths):
        if not g.isspace():
            c.setFont(font, size)
            c.drawString(x, y, g)
        x += w


line("Ar", "لكل شخص الحق في التعليم", 780)
line("He", "תאריך 29-01-2020 מספר 4711", 740)
line("He", "שלום עולם", 700)
c.save()
