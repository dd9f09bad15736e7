#!/usr/bin/env python3
# Writes invoice.pdf with reportlab: a one-page invoice with a title, the
# sender and customer blocks, a line-item list and a closing note.
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

c = canvas.Canvas("invoice.pdf", pagesize=A4, invariant=1)
w, h = A4
c.setFont("Helvetica-Bold", 22)
c.drawString(72, h - 80, "Invoice 2026-0042")
c.setFont("Helvetica", 10)
y = h - 110
for line in ["Ostrel Software Ltd", "12 Harbour Street", "Portsmouth PO1 2AB"]:
    c.drawString(72, y, line)
    y -= 13
c.setFont("Helvetica-Bold", 13)
c.drawString(72, y - 20, "Billed To")
c.setFont("Helvetica", 10)
y -= 40
for line in ["Northwind Traders", "4 Market Square", "Bristol BS1 4DJ"]:
    c.drawString(72, y, line)
    y -= 13
c.setFont("Helvetica-Bold", 13)
c.drawString(72, y - 20, "Services Provided")
c.setFont("Helvetica", 10)
y -= 40
for line in ["- Document conversion for the archive project", "- Layout review of the converted pages",
             "- Support during the quarter"]:
    c.drawString(72, y, line)
    y -= 13
c.setFont("Helvetica-Bold", 13)
c.drawString(72, y - 20, "Payment Terms")
c.setFont("Helvetica", 10)
y -= 40
for line in ["Payment is due within thirty days of the invoice date. Please quote the invoice",
             "number with your payment so that we can match it to this account."]:
    c.drawString(72, y, line)
    y -= 13
c.setFont("Helvetica", 9)
c.drawString(w / 2 - 3, 40, "1")
c.showPage()
c.save()
