#!/usr/bin/python3
# Four-page documents whose page number stands over a foot of its own (a
# note per page, a repeated footer, an imprint) and one whose numbers stand
# over body text; each in Helvetica and in Times.
import os
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

os.chdir(os.path.dirname(os.path.abspath(__file__)))
W, H = A4
BODY = ["The survey boat left the harbour at dawn and worked along the quay.",
        "Each hour the crew measured the depth of the water and noted the tide.",
        "By noon the inner basin was charted and the boat turned for home."]
NOTES = ["Source: tide tables of the port, 2023.", "Depths in metres below chart datum.",
         "Soundings checked by the second boat.", "Charted by the harbour office."]


def body(c, font, p, top):
    c.setFont(font, 11)
    for k, line in enumerate(BODY):
        c.drawString(72, top - 14 * k, ("Page %d. " % p if k == 0 else "") + line)


def make(name, font, foot):
    c = canvas.Canvas(name, pagesize=A4, invariant=1)
    for p in range(1, 5):
        body(c, font, p, H - 90)
        foot(c, font, p)
        c.showPage()
    c.save()


def note(c, font, p):
    c.setFont(font, 9)
    c.drawCentredString(W / 2, 50, str(p))
    c.setFont(font, 7)
    c.drawString(72, 36, NOTES[p - 1])


def footer(c, font, p):
    c.setFont(font, 9)
    c.drawCentredString(W / 2, 50, str(p))
    c.setFont(font, 8)
    c.drawString(72, 36, "Harbour Survey Office, Quay Road 4, Portsmouth")


def imprint(c, font, p):
    c.setFont(font, 10)
    c.drawRightString(W - 72, 60, str(p))
    c.setFont(font, 8)
    c.drawString(72, 46, "Copyright 2024 Harbour Survey Office. All rights reserved.")
    c.drawString(72, 36, "Printed by the Quay Press, Portsmouth.")


def over_body(c, font, p):
    # A figure alone on its line halfway down the page, body text under it.
    c.setFont(font, 11)
    c.drawCentredString(W / 2, H / 2, str(10 + p))
    for k, line in enumerate(BODY):
        c.drawString(72, H / 2 - 20 - 14 * k, line)


for font, tag in (("Helvetica", "helvetica"), ("Times-Roman", "times")):
    make("note_%s.pdf" % tag, font, note)
    make("footer_%s.pdf" % tag, font, footer)
    make("imprint_%s.pdf" % tag, font, imprint)
    make("over_body_%s.pdf" % tag, font, over_body)
