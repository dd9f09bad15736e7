#!/usr/bin/env python3
"""Makes type_sample.pdf: a font's type sample page, each Unicode block of
the font shown as rows of its characters in code point order, packed (as
Distiller prints SIL's type samples) and spaced with a style label (as
LibreOffice prints them). Needs python3-reportlab and the DejaVu fonts."""
import os

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

pdfmetrics.registerFont(TTFont("Serif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"))

here = os.path.dirname(os.path.abspath(__file__))
c = canvas.Canvas(os.path.join(here, "type_sample.pdf"), pagesize=(595, 842))
c.setTitle("Type sample")
y = 790


def heading(text):
    global y
    c.setFont("Helvetica-Bold", 18)
    c.drawString(40, y, text)
    y -= 30


def row(text, font="Serif", size=18):
    global y
    c.setFont(font, size)
    c.drawString(40, y, text)
    y -= 26


heading("Type Sample")
heading("C0 Controls and Basic Latin")
ascii_chars = "".join(chr(i) for i in range(0x21, 0x7F))
for k in range(0, len(ascii_chars), 40):
    row(ascii_chars[k : k + 40])
heading("C1 Controls and Latin-1 Supplement")
latin1 = "".join(chr(i) for i in range(0xA1, 0x100) if i != 0xAD)
for k in range(0, len(latin1), 36):
    row(latin1[k : k + 36])
heading("Latin-1 Supplement, spaced")
for k in range(0, len(latin1), 32):
    row("Regular: " + " ".join(latin1[k : k + 32]), size=11)
c.save()
