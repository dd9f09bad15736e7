#!/usr/bin/python3
# Pages of short blocks the layout sets apart: a CV's bold section labels,
# each over one short line, and list items right after a paragraph.
# Run: /usr/bin/python3 make_fixtures.py (reportlab).
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

W, H = A4


def cv_times(path):
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    c.setFont("Times-Bold", 20)
    c.drawString(60, H - 70, "Tomasz Nowak")
    c.setFont("Times-Roman", 11)
    c.drawString(60, H - 95, "Crane operator and rigger, fifteen years on container terminals.")
    y = H - 130
    for label, value in [("Work", "Baltic Container Terminal, 2012 to 2026"),
                         ("Training", "Maritime School of Gdynia, 2010"),
                         ("Licences", "Gantry crane, forklift and first aid"),
                         ("Hobbies", "Rowing, gardening and old radios")]:
        c.setFont("Times-Bold", 11)
        c.drawString(60, y, label)
        c.setFont("Times-Roman", 11)
        c.drawString(60, y - 14, value)
        y -= 34
    c.showPage()
    c.save()


def lists_after_paragraph(path):
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    c.setFont("Helvetica-Bold", 16)
    c.drawString(72, H - 72, "Packing notes")
    c.setFont("Helvetica", 11)
    c.drawString(72, H - 100, "Bring these items on board")
    y = H - 122
    for t in ["Life jacket", "Spare rope", "Torch"]:
        c.drawString(90, y, "\u2022")
        c.drawString(108, y, t)
        y -= 15
    c.drawString(72, y - 10, "Then check the engine in this order")
    y -= 32
    for i, t in enumerate(["Open the fuel valve", "Prime the pump"], 1):
        c.drawString(90, y, "%d." % i)
        c.drawString(108, y, t)
        y -= 15
    c.showPage()
    c.save()


cv_times("cv_labels_reportlab.pdf")
lists_after_paragraph("lists_after_paragraph_reportlab.pdf")
