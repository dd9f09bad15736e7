#!/usr/bin/python3
# A numbered heading that wraps in a narrow column, its first line
# justified (the words set evenly but widely apart, the last word broken
# with a hyphen), over and under paragraphs of body text, as TeX sets a
# section heading in a column of a multi-column page. Helvetica and Times.
# Run: /usr/bin/python3 make_justified_heading.py (reportlab).
import os
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

os.chdir(os.path.dirname(os.path.abspath(__file__)))
LEFT, RIGHT = 72, 296

BEFORE = ["The balancing of columns is done at the end of the environment, where",
          "the material collected so far is split into parts of equal height and",
          "set side by side."]
AFTER = ["Some languages are written from right to left, and their columns are",
         "read from right to left too: the first column stands at the right edge",
         "and the last one at the left."]


def justified(c, font, size, y, words):
    widths = [c.stringWidth(w, font, size) for w in words]
    number = c.stringWidth("0" * 2, font, size)  # the number's quad
    free = RIGHT - LEFT - sum(widths) - number
    space = free / (len(words) - 2)
    x = LEFT
    for k, (w, width) in enumerate(zip(words, widths)):
        c.drawString(x, y, w)
        x += width + (number if k == 0 else space)


def page(path, regular, bold):
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    c.setFont(regular, 10)
    y = 700
    for line in BEFORE:
        c.drawString(LEFT, y, line)
        y -= 12
    y -= 14
    c.setFont(bold, 12)
    justified(c, bold, 12, y, ["7.3", "Supporting", "right-to-left", "lan-"])
    y -= 14.5
    c.drawString(LEFT, y, "guages")
    y -= 20
    c.setFont(regular, 10)
    for line in AFTER:
        c.drawString(LEFT, y, line)
        y -= 12
    c.showPage()
    c.save()


page("justified_heading_helvetica.pdf", "Helvetica", "Helvetica-Bold")
page("justified_heading_times.pdf", "Times-Roman", "Times-Bold")
