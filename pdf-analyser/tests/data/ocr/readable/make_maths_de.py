#!/usr/bin/python3
"""A page of German mathematics: a theorem and its proof, mostly formulas, set
by reportlab in DejaVu Serif subsets (each with a ToUnicode map)."""
import sys
from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

for name, file in (("DV", "DejaVuSerif"), ("DVI", "DejaVuSerif-Italic"), ("DVB", "DejaVuSerif-Bold")):
    pdfmetrics.registerFont(TTFont(name, "/usr/share/fonts/truetype/dejavu/%s.ttf" % file))
lines = [
    ("DVB", 13, "Satz 4.2. Sei f: X \u2192 Y stetig und K \u2282 X kompakt."),
    ("DV", 11, "Dann ist f(K) kompakt. Beweis. Sei (V\u1d62) eine offene \u00dcberdeckung von f(K)."),
    ("DVI", 11, "K \u2282 \u222a f\u207b\u00b9(V\u1d62),   K \u2282 f\u207b\u00b9(V\u2081) \u222a ... \u222a f\u207b\u00b9(V\u2099),   f(K) \u2282 V\u2081 \u222a ... \u222a V\u2099."),
    ("DVI", 11, "d(f(x), f(y)) < \u03b5  f\u00fcr  d(x, y) < \u03b4,   |f(x) \u2212 f(y)| \u2264 L |x \u2212 y|,   x, y \u2208 K."),
    ("DVI", 11, "g(x) = \u03a3 c\u2096 x\u1d4f,  h(x, y) = x\u00b2y \u2212 xy\u00b2,  p(z) = z\u207f + c z\u207f\u207b\u00b9 + ... + c\u2099,  q(t) = t\u00b3 \u2212 3t."),
    ("DVI", 11, "\u2016x\u2016 \u2264 \u2016x \u2212 y\u2016 + \u2016y\u2016,  \u2016Tx\u2016 \u2264 \u2016T\u2016 \u2016x\u2016,  \u2016T\u2016 = sup{\u2016Tx\u2016 : \u2016x\u2016 \u2264 1}."),
    ("DVI", 11, "x\u2099 \u2192 x,  y\u2099 = f(x\u2099) \u2192 f(x) = y,  (x\u2099\u2096) \u2282 (x\u2099),  x\u2099\u2096 \u2192 x\u2080 \u2208 K."),
    ("DVI", 11, "F(x) = \u222b f(t) dt,  F'(x) = f(x),  |F(x) \u2212 F(y)| \u2264 M |x \u2212 y|,  M = max |f|."),
    ("DVI", 11, "S = {(x, y) \u2208 R\u00b2 : x\u00b2 + y\u00b2 \u2264 r\u00b2},  \u2202S = {(x, y) : x\u00b2 + y\u00b2 = r\u00b2}."),
    ("DVI", 11, "w(x, y, z) = xyz,  grad w = (yz, xz, xy),  div v = \u2202v\u2081/\u2202x + \u2202v\u2082/\u2202y + \u2202v\u2083/\u2202z."),
    ("DV", 11, "Also gen\u00fcgen endlich viele V\u1d62, und f(K) ist kompakt. \u220e"),
]
c = canvas.Canvas(sys.argv[1], pagesize=A4, pageCompression=1)
y = 780
for font, size, text in lines:
    c.setFont(font, size)
    c.drawString(50, y, text)
    y -= 22
c.showPage()
c.save()
