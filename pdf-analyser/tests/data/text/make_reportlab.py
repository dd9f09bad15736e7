#!/usr/bin/python3
"""Makes the ReportLab fixtures of the text tests, next to this script.

standard_fonts.pdf: a contents page with spaced dot leaders and a page of
Python in Courier, all in the non-embedded standard fonts.
repeated_intro.pdf: an exam of three pages whose introduction paragraph is
printed on every page under a short running head and above a page footer.
chapter_heads.pdf: a guide of nine pages whose running head names the
chapter ("User Guide" on the left, "Chapter 2 Paths and lines" on the right).
Needs python3-reportlab: /usr/bin/python3 make_reportlab.py
"""
import os

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = A4


def standard_fonts():
    c = canvas.Canvas(os.path.join(HERE, "standard_fonts.pdf"), pagesize=A4, invariant=1)
    c.setFont("Times-Bold", 18)
    c.drawCentredString(W / 2, H - 90, "Table of contents")
    y = H - 130
    entries = ["About this document", "What is the library?", "Installation and setup",
               "Getting involved", "Site configuration", "Learning more", "Goals of the release",
               "Basic concepts", "More about the canvas", "Drawing operations", "Colours",
               "Standard fonts and text objects", "Paths and lines", "Rectangles and circles"]
    for i, title in enumerate(entries):
        c.setFont("Helvetica", 12)
        label = f"{i // 7 + 1}.{i % 7 + 1} {title}"
        c.drawString(98, y, label)
        x = 98 + c.stringWidth(label, "Helvetica", 12) + 6
        dots = ""
        while 98 + c.stringWidth(label + dots + " .  ", "Helvetica", 12) < 500:
            dots += " .  "
        c.drawString(x, y, dots.strip())
        c.drawRightString(517, y, str(6 + 2 * i))
        y -= 18
    c.showPage()
    c.setFont("Times-Roman", 10)
    c.drawString(78, H - 80, "The function below paints a row of colour swatches.")
    code = ["def colours(canvas):",
            "    from reportlab.lib.units import inch",
            "    x = y = 0; dy = inch*3/4.0; dx = inch*5.5/5; w = h = dy/2",
            "    for rgb in [(1,0,0), (0,1,0), (0,0,1), (0.5,0.3,0.1), (0.4,0.5,0.3)]:",
            "    for cmyk in [(1,0,0,0), (0,1,0,0), (0,0,1,0), (0,0,0,1), (0,0,0,0)]:",
            "        r, g, b = rgb",
            "        canvas.setFillColorRGB(r, g, b)",
            "        canvas.rect(x+dx/4, y+dy/5, w, h, fill=1)"]
    y = H - 110
    for line in code:
        c.setFont("Courier-Bold", 8)
        c.drawString(114, y, line)
        y -= 9
    c.setFont("Times-Roman", 10)
    c.drawString(78, y - 20, "Each swatch is a rectangle filled with one colour.")
    c.showPage()
    c.save()


def repeated_intro():
    c = canvas.Canvas(os.path.join(HERE, "repeated_intro.pdf"), pagesize=A4, invariant=1)
    intro = ["Read every question before you start. Answer in the space below each question;",
             "you may use a pencil for drawings. Calculators are allowed, phones are not.",
             "The paper has three pages and the time allowed is one hour."]
    for page in range(1, 4):
        c.setFont("Helvetica", 9)
        c.drawString(72, H - 40, "Physics exam, spring term")
        c.setFont("Times-Roman", 11)
        y = H - 90
        for line in intro:
            c.drawString(72, y, line)
            y -= 14
        c.setFont("Times-Bold", 12)
        c.drawString(72, y - 20, f"Question {page}")
        c.setFont("Times-Roman", 11)
        c.drawString(72, y - 40, f"Explain why the pendulum number {page} swings more slowly on the moon.")
        c.setFont("Helvetica", 9)
        c.drawCentredString(W / 2, 40, f"Page {page} of 3")
        c.showPage()
    c.save()


def chapter_heads():
    c = canvas.Canvas(os.path.join(HERE, "chapter_heads.pdf"), pagesize=A4, invariant=1)
    chapters = ["Introduction", "Paths and lines", "Fonts and text", "Page templates"]
    pages = [1, 1, 1, 2, 2, 3, 3, 4, 4]
    for n, ch in enumerate(pages, 1):
        c.setFont("Times-Roman", 10)
        c.drawString(72, H - 42, "User Guide")
        c.drawRightString(W - 72, H - 42, f"Chapter {ch} {chapters[ch - 1]}")
        c.line(72, H - 50, W - 72, H - 50)
        c.setFont("Times-Roman", 11)
        y = H - 100
        for k in range(12):
            c.drawString(72, y, f"Line {k + 1} of page {n} explains one more step of {chapters[ch - 1].lower()}.")
            y -= 14
        c.setFont("Times-Roman", 10)
        c.drawCentredString(W / 2, 54, f"Page {n}")
        c.showPage()
    c.save()


standard_fonts()
repeated_intro()
chapter_heads()
