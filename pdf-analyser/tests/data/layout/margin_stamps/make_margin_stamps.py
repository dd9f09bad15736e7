#!/usr/bin/python3
"""Pages with text set sideways: a download stamp up the left margin, beside
a body paragraph that breaks a word at a line end, in two faces; two such
pages whose sentences run on from column to column and page to page; and the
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


def stamp(c):
    c.saveState()
    c.translate(30, 520)
    c.rotate(90)
    c.setFont("Times-Roman", 8)
    c.drawString(0, 0, STAMP)
    c.restoreState()


def run_on(name):
    # One paragraph over two pages of two columns: each column ends inside
    # a sentence that the next column, or the next page's first, goes on with.
    words = []
    for k in range(1, 60):
        words += ("in step %d the solid takes up a little heat from the cold plate and gives it to the warm"
                  " plate when the field is turned off again." % k).split()
    lines, line = [], ""
    for w in words:
        if len(line) + len(w) + 1 > 60:
            lines.append(line)
            line = w
        else:
            line = (line + " " + w).strip()
    c = canvas.Canvas(name, pagesize=A4, pageCompression=0)
    c.setFont("Helvetica", 9)
    column(c, 60, lines[:27])
    column(c, 320, lines[27:54])
    stamp(c)
    c.showPage()
    c.setFont("Helvetica", 9)
    column(c, 60, lines[54:56] + ["and that is the whole of the cycle.",
                                  "A second paragraph says what the plates are made of: copper",
                                  "for the warm plate and aluminium for the cold one."])
    stamp(c)
    c.showPage()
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
run_on("stamp_run_on_reportlab.pdf")
