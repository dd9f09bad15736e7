#!/usr/bin/python3
# Invoices whose recipient's address is set larger than the body (12 pt over
# 10 pt), beside the invoice's data, over an item table with bold column
# heads set apart like cells; a bold heading in the address's size under it.
# Helvetica and Times. Run: /usr/bin/python3 make_address.py (reportlab).
import os
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

os.chdir(os.path.dirname(os.path.abspath(__file__)))
W, H = A4


def invoice(path, regular, bold):
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    c.setFont(regular, 8)
    c.drawString(56, H - 44, "Harbour Pumps B.V. Postbus 3101, 5203 DC Rotterdam")
    # The form's two columns keep baselines of their own, so the address
    # lines and the invoice's data alternate down the page.
    c.setFont(bold, 8)
    c.drawString(56, 679, "Invoice to:")
    c.setFont(regular, 16)
    c.drawString(307, 676, "Invoice")
    c.setFont(regular, 12)
    for y, line in [(667, "Supertape B.V."), (655, "Postbus 14"), (643, "4870 AA ETTEN-LEUR")]:
        c.drawString(56, y, line)
    c.setFont(regular, 8)
    c.drawString(307, 663, "Please quote when asking")
    c.setFont(bold, 10)
    c.drawString(307, 649, "Customer no. 2056981")
    c.setFont(regular, 8)
    c.drawString(307, 640, "Sales ref.")
    for k, (label, value, date) in enumerate([("Invoice no.", "98559514", "16.02.2017"),
                                              ("Delivery", "87032595", "16.02.2017"),
                                              ("Order no.", "4550219", "15.02.2017")]):
        y = 624 - 29 * k
        c.setFont(bold, 10)
        c.drawString(307 if k else 387, y, label)
        c.drawString(466, y, "Date")
        c.setFont(regular, 10)
        if not k:
            c.drawString(307, y - 12.5, value)
        c.drawString(387 if not k else 307, y - 12.5, value)
        c.drawString(466, y - 12.5, date)
    y = 500
    c.setFont(bold, 10)
    for x, head in [(56, "Pos."), (90, "Material"), (210, "Delivered"), (337, "Quantity"), (400, "Price"),
                    (488, "Value")]:
        c.drawString(x, y, head)
    c.setFont(regular, 10)
    rows = [("0010", "15995646", "16.02.2017", "1 PC", "534,87", "534,87"),
            ("0020", "15995712", "16.02.2017", "2 PC", "19,95", "39,90")]
    for r, row in enumerate(rows):
        for x, cell in zip((56, 90, 210, 337, 400, 488), row):
            c.drawString(x, y - 18 * (r + 1), cell)
    c.setFont(bold, 12)
    c.drawString(56, y - 90, "Terms of payment")
    c.setFont(regular, 10)
    c.drawString(56, y - 106, "Thirty days net from the invoice date. Goods stay ours until paid.")
    c.showPage()
    c.save()


invoice("address_block_helvetica.pdf", "Helvetica", "Helvetica-Bold")
invoice("address_block_times.pdf", "Times-Roman", "Times-Bold")
