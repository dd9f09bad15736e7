#!/usr/bin/env python3
# Writes panels.pdf with reportlab: a page of six small bar charts in three
# rows of two, each drawn as touching bars, with a note of two lines
# under every chart in its own half of the page.
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

c = canvas.Canvas("panels.pdf", pagesize=A4, invariant=1)
w, h = A4
c.setFont("Helvetica-Bold", 18)
c.drawString(72, h - 72, "Quarterly Figures")
lefts = [72, 330]
tops = [h - 110, h - 340, h - 570]
n = 1
for top in tops:
    for left in lefts:
        for i in range(32):
            height = 12 + (i * 7 + n * 5) % 50
            c.rect(left + i * 6, top - 70, 6, height, stroke=1, fill=0)
        c.setFont("Helvetica", 10)
        c.drawString(left, top - 95, "Sales in region %d rose in spring" % n)
        c.drawString(left, top - 108, "and fell again in summer %d." % n)
        n += 1
c.save()
