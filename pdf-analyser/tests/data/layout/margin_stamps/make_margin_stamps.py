#!/usr/bin/python3
"""Pages with text set sideways: a download stamp up the left margin, beside
a body paragraph that breaks a word at a line end, in two faces; and the
ordinary page it must leave alone, a table whose column heads are set
sideways inside the body. Run: /usr/bin/python3 make_margin_stamps.py"""
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

BODY = [
    "Refrigeration by vapour compression serves most of our",
    "electronic devices and systems. Therefore, it is highly desir-",
    "able to develop alternative technologies to replace the vapour",
    "cycle, and electrocaloric cooling is one of the candidates that",
    "has drawn attention in the last decade of research work.",
]
STAMP = "Downloaded by 62.197.197.198 on 07/24/23. Re-use is not permitted."


FILLER = [
    "Cooling by the caloric effects of solids needs no gas that harms",
    "the air, and a solid that holds its charge keeps its heat for the",
    "next cycle. Each cycle moves a little heat from the cold side to",
    "the warm one, and many small steps make a useful machine of it.",
]


def column(c, x, lines):
    y = 760
    for line in lines:
        c.drawString(x, y, line)
        y -= 13


def stamped(name, face):
    c = canvas.Canvas(name, pagesize=A4, pageCompression=0)
    c.setFont(face, 9)
    left = (FILLER * 6)[:18] + BODY + (FILLER * 2)[:6]
    right = (FILLER * 8)[:29]
    column(c, 60, left)
    column(c, 320, right)
    c.saveState()
    c.translate(30, 520)
    c.rotate(90)
    c.setFont("Times-Roman", 8)
    c.drawString(0, 0, STAMP)
    c.restoreState()
    c.save()


def sideways_heads(name, face):
    c = canvas.Canvas(name, pagesize=A4, pageCompression=0)
    c.setFont(face, 10)
    c.drawString(72, 760, "Results of the three trials are given below.")
    heads = ["Trial one", "Trial two", "Trial three"]
    for k, head in enumerate(heads):
        c.saveState()
        c.translate(200 + 60 * k, 660)
        c.rotate(90)
        c.drawString(0, 0, head)
        c.restoreState()
    rows = [("Pressure", "12", "14", "13"), ("Flow", "3.1", "3.3", "2.9"), ("Heat", "41", "44", "40")]
    y = 640
    for row in rows:
        c.drawString(72, y, row[0])
        for k, v in enumerate(row[1:]):
            c.drawString(196 + 60 * k, y, v)
        y -= 14
    c.drawString(72, y - 20, "The second trial ran warmest of the three.")
    c.save()


stamped("stamp_helvetica_reportlab.pdf", "Helvetica")
stamped("stamp_times_reportlab.pdf", "Times-Roman")
sideways_heads("sideways_heads_reportlab.pdf", "Helvetica")
