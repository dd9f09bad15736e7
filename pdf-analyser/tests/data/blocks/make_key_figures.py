#!/usr/bin/python3
# A report page: body paragraphs, then a bold heading in the body's size
# ("Key figures") over three short lines of figures a line's pitch apart,
# then more body text and a second bold heading over a paragraph; in
# Helvetica and in Times, 11 pt, A4.
import os
from reportlab.lib.pagesizes import A4
from reportlab.lib.utils import simpleSplit
from reportlab.pdfgen import canvas

os.chdir(os.path.dirname(os.path.abspath(__file__)))
W, H = A4
BODY = ("The company grew steadily over the year, opening two new offices and hiring in every region. "
        "Sales rose in all markets except the smallest, where a new distributor takes over in spring. ") * 3


def make(name, font, bold):
    c = canvas.Canvas(name, pagesize=A4, invariant=1)

    def para(y):
        c.setFont(font, 11)
        for line in simpleSplit(BODY, font, 11, W - 144):
            c.drawString(72, y, line)
            y -= 14
        return y - 12

    y = para(H - 80)
    c.setFont(bold, 11)
    c.drawString(72, y, "Key figures")
    y -= 14
    c.setFont(font, 11)
    for t in ["Offices 12", "Employees 4500", "Countries 9"]:
        c.drawString(72, y, t)
        y -= 14
    y = para(y - 12)
    c.setFont(bold, 11)
    c.drawString(72, y, "Outlook")
    y -= 14
    para(y)
    c.showPage()
    c.save()


make("key_figures_helvetica.pdf", "Helvetica", "Helvetica-Bold")
make("key_figures_times.pdf", "Times-Roman", "Times-Bold")
