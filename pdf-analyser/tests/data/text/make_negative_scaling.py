#!/usr/bin/python3
"""Makes negative_scaling.pdf, next to this script: a form whose item letters
are set plainly and whose labels and values are set as a tax form's software
sets them, under a matrix that turns the page upside down, with a negative
font size and a horizontal scaling of -100 (the glyphs stand upright and run
rightwards; read leftwards, ten lines would stand off the page); one value is an array whose number moves its second word right.
Needs python3-reportlab: /usr/bin/python3 make_negative_scaling.py
"""
import os

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = letter
ITEMS = [("A", "Partnership's employer identification number", "(12-3456789) Tj"),
         ("B", "Partnership's name, address, city, state, and ZIP code", "(Harbour Survey Partners) Tj"),
         ("C", "IRS center where partnership filed return", "[(Ogden,) -600 (UT)] TJ"),
         ("D", "Check if this is a publicly traded partnership", None),
         ("E", "Partner's name, address, city, state, and ZIP code", "(Dwight Crow) Tj"),
         ("F", "Partner's share of profit, loss, and capital at the beginning", None),
         ("G", "Partner's share of liabilities at the end of the year", None),
         ("H", "Partner's capital account analysis for the year", None),
         ("I", "Did the partner contribute property with a gain or loss", None),
         ("J", "Net unrecognized section 704(c) gain or loss", None)]


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def main():
    c = canvas.Canvas(os.path.join(HERE, "negative_scaling.pdf"), pagesize=letter, invariant=1)
    c.setFont("Helvetica-Bold", 14)
    c.drawString(40, H - 60, "Schedule of a partner's share")
    # Register the fonts that the raw text below names.
    for name in ("Helvetica-Bold", "Helvetica", "Courier"):
        c.setFont(name, 8)
        c.drawString(0, -100, " ")
    bold, plain, mono = (c._doc.getInternalFontName(n) for n in ("Helvetica-Bold", "Helvetica", "Courier"))
    y = 100
    for letter_, label, value in ITEMS:
        c._code.append("BT %s 8 Tf 1 0 0 1 40 %g Tm (%s) Tj ET" % (bold, H - y, letter_))
        code = ["q 1 0 0 -1 0 %g cm BT -100 Tz" % H,
                "%s -8 Tf 1 0 0 1 52 %g Tm (%s) Tj" % (plain, y, escape(label))]
        if value:
            code.append("%s -10 Tf 1 0 0 1 52 %g Tm %s" % (mono, y + 12, value))
        code.append("ET Q")
        c._code.extend(code)
        y += 30
    c.setFont("Helvetica", 8)
    c.drawString(40, H - y - 20, "End of the items.")
    c.showPage()
    c.save()


if __name__ == "__main__":
    main()
