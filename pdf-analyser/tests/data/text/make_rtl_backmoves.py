#!/usr/bin/env python3
"""Makes rtl_backmoves.pdf: Arabic and Hebrew lines with European digits whose
glyphs are shown in logical order, one text array a line or a word, each glyph
moved back past the one before it (as printer drivers set right-to-left text
given in logical order). Needs python3-reportlab and the Noto Sans Arabic and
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
c = canvas.Canvas(os.path.join(here, "rtl_backmoves.pdf"), pagesize=(595, 842))
c.setPageCompression(0)
SIZE = 16


def code(font, ch):
    pieces = pdfmetrics.getFont(font).splitString(ch, c._doc)
    assert len(pieces) == 1
    subset, data = pieces[0]
    name = pdfmetrics.getFont(font).getSubsetInternalName(subset, c._doc)
    return name, "".join("%02x" % b for b in data)


def positions(font, logical, right):
    # Where each character of a right-to-left line stands when its digit runs
    # read left to right: x of each character, in logical order.
    tokens = re.findall(r"[0-9]+(?:-[0-9]+)*|.", logical)
    x = right
    at = []
    for t in tokens:
        w = pdfmetrics.stringWidth(t, font, SIZE)
        x -= w
        left = x
        for ch in t:
            at.append(left)
            left += pdfmetrics.stringWidth(ch, font, SIZE)
    return at


def show(font, text, xs, y):
    # One text array: each glyph, then the move from its end to the next one.
    c.setFont(font, SIZE)
    name = None
    parts = []
    for i, ch in enumerate(text):
        name, hexcode = code(font, ch)
        parts.append("<%s>" % hexcode)
        if i + 1 < len(text):
            end = xs[i] + pdfmetrics.stringWidth(ch, font, SIZE)
            parts.append("%.2f" % ((end - xs[i + 1]) * 1000 / SIZE))
    c._code.append("BT %s %d Tf 1 0 0 1 %.2f %.2f Tm [%s] TJ ET" % (name, SIZE, xs[0], y, " ".join(parts)))


def line(font, logical, y, right=540, per_word=False):
    xs = positions(font, logical, right)
    if not per_word:
        show(font, logical, xs, y)
        return
    for m in re.finditer(r"\S+", logical):
        show(font, m.group(0), xs[m.start():m.end()], y)


line("Ar", "لكل شخص الحق في التعليم", 780, per_word=True)
line("Ar", "التاريخ: 29-01-2020 منذ 1948 حتى اليوم.", 740)
line("He", "תאריך 29-01-2020 מספר 4711", 700)
line("He", "שלום עולם", 660, per_word=True)
c.showPage()
c.save()
