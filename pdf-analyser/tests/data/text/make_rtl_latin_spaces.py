#!/usr/bin/env python3
"""Makes rtl_latin_spaces.pdf: Arabic lines with Latin words, drawn as a Word
export draws them: each script's run a string of its own, placed from the
right, the Arabic in visual order, and the space between an Arabic word and
the Latin word after it drawn with the Latin run, at its right end (and the
one after it with the next Arabic run). Needs python3-reportlab and the Noto
Sans and Noto Sans Arabic fonts."""
import os

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONTS = "/usr/share/fonts/truetype/noto/"
pdfmetrics.registerFont(TTFont("Ar", FONTS + "NotoSansArabic-Regular.ttf"))
pdfmetrics.registerFont(TTFont("La", FONTS + "NotoSans-Regular.ttf"))
here = os.path.dirname(os.path.abspath(__file__))
c = canvas.Canvas(os.path.join(here, "rtl_latin_spaces.pdf"), pagesize=(595, 842), invariant=1)


def line(runs, y, size=14, right=540):
    x = right
    for text, rtl in runs:
        font = "Ar" if rtl else "La"
        shown = text[::-1] if rtl else text
        x -= pdfmetrics.stringWidth(shown, font, size)
        c.setFont(font, size)
        c.drawString(x, y, shown)


line([("تعلم البيانات بلغة", True), ("R ", False), (" مع مكتبة", True), ("pandas ", False),
      (" في بايثون.", True)], 780)
line([("يدعم البرنامج ملفات", True), ("PDF ", False), (" و", True), ("Word ", False), (" بسهولة.", True)], 750)
c.save()
