#!/usr/bin/python3
# Reports that start each chapter on a new page, its heading numbered
# ("2", then "Methods" a tab further right, bold 16 pt over an 11 pt body),
# so that the heading's number goes on with the page: chapter k on page k,
# and after a title page, chapter k on page k + 1 over a "Page N of M" foot;
# and with the headings in the body's size, bold, 20 pt over their text.
# Beside them, running heads whose folio comes first ("3   Harbour works",
# at the head of every page) in a small face, in the body's and in bold.
import os
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

os.chdir(os.path.dirname(os.path.abspath(__file__)))
W, H = A4
BODY = ["The survey boat left the harbour at dawn and worked along the quay.",
        "Each hour the crew measured the depth of the water and noted the tide.",
        "By noon the inner basin was charted and the boat turned for home."]
TITLES = ["Introduction", "Methods", "Results", "Discussion"]


def body(c, top):
    c.setFont("Helvetica", 11)
    for k in range(12):
        c.drawString(72, top - 14 * k, BODY[k % 3])


def chapters(name, title_page, size=16):
    c = canvas.Canvas(name, pagesize=A4, invariant=1)
    pages = len(TITLES) + (1 if title_page else 0)
    if title_page:
        c.setFont("Helvetica-Bold", 24)
        c.drawCentredString(W / 2, H / 2, "Harbour survey")
        c.showPage()
    for k, title in enumerate(TITLES, start=1):
        c.setFont("Helvetica-Bold", size)
        c.drawString(72, H - 90, str(k))
        c.drawString(96, H - 90, title)
        body(c, H - 120 if size > 11 else H - 110)
        if title_page:
            c.setFont("Helvetica", 9)
            c.drawCentredString(W / 2, 40, "Page %d of %d" % (k + 1, pages))
        c.showPage()
    c.save()


def running_heads(name, size, font="Helvetica"):
    c = canvas.Canvas(name, pagesize=A4, invariant=1)
    for p in range(1, 5):
        c.setFont(font, size)
        c.drawString(72, H - 50, str(p))
        c.drawString(72 + 1.8 * size, H - 50, "Harbour works")
        body(c, H - 90)
        c.showPage()
    c.save()


chapters("chapter_heads_reportlab.pdf", False)
chapters("chapter_heads_after_title_reportlab.pdf", True)
chapters("chapter_heads_bold_body_reportlab.pdf", False, 11)
running_heads("folio_first_heads_small.pdf", 9)
running_heads("folio_first_heads_body.pdf", 11)
running_heads("folio_first_heads_bold.pdf", 11, "Helvetica-Bold")
