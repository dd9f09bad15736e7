#!/usr/bin/python3
# Pages of short blocks the layout sets apart: a CV's bold section labels,
# each over one short line, and list items right after a paragraph.
# A page painted as Word paints it: running head and foot first, then the
# headings and ruled tables between them.
# Run: /usr/bin/python3 make_fixtures.py (reportlab); the untagged copy of
# the Word 2010 page: see untag.sh.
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


def headings_over_tables(path):
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    c.setFont("Helvetica", 9)
    c.drawString(72, H - 50, "Harbour Survey, Data Model 2.1")
    c.drawString(72, 40, "Port Authority of Leith")
    c.drawRightString(W - 72, 40, "iv")
    y = H - 100
    for heading, rows in [("CHANGE LOG", [("Date", "Version", "Notes"), ("March 2025", "Draft", "First draft for the harbour board and the pilots"),
                                         ("June 2025", "Beta", "Berth numbers checked against the survey of the quays"),
                                         ("May 2026", "1.0", "Released to the harbour office and the shipping agents")]),
                          ("OPEN QUESTIONS", [("Topic", "Owner", "Due"), ("Dredging depth at the inner basin", "Harbour master", "2027")])]:
        c.setFont("Helvetica-Bold", 10)
        c.drawString(72, y, heading)
        y -= 30
        top = y + 14
        for i, row in enumerate(rows):
            c.setFont("Helvetica-Bold" if i == 0 else "Helvetica", 10)
            for x, v in zip((78, 160, 230), row):
                c.drawString(x, y, v)
            y -= 20
        bottom = y + 14
        for x in (72, 154, 224, 523):
            c.line(x, top, x, bottom)
        for k in range(len(rows) + 1):
            c.line(72, top - 20 * k, 523, top - 20 * k)
        y -= 30
    c.showPage()
    c.save()


def invoice_two_addresses(path):
    # Sender and customer side by side on shared baselines over the items.
    c = canvas.Canvas(path, pagesize=A4, invariant=1)
    c.setFont("Times-Bold", 22)
    c.drawString(56, H - 70, "INVOICE")
    c.setFont("Times-Roman", 11)
    c.drawString(330, H - 62, "Invoice no. 2027-118")
    c.drawString(330, H - 76, "Date: 4 January 2027")
    y = H - 120
    for left, right in [("Dock Pumps Ltd", "Firth Ferries plc"), ("9 Pier Road", "Ocean Terminal"),
                        ("Aberdeen AB11 5PL", "Leith EH6 6JJ"), ("Scotland", "Scotland")]:
        c.drawString(56, y, left)
        c.drawString(330, y, right)
        y -= 13
    y -= 50
    c.setFont("Times-Bold", 11)
    for x, t in ((56, "Item"), (350, "Qty"), (420, "Price"), (500, "Total")):
        c.drawString(x, y, t)
    c.line(56, y - 6, 540, y - 6)
    c.setFont("Times-Roman", 11)
    for item, qty, price, total in [("Gasket set GS-4", "3", "12.00", "36.00"), ("Valve seat VS-9", "2", "48.50", "97.00"),
                                     ("Hose clamp HC-1", "10", "1.20", "12.00"), ("Call-out fee", "1", "95.00", "95.00")]:
        y -= 24
        c.drawString(56, y, item)
        c.drawRightString(370, y, qty)
        c.drawRightString(450, y, price)
        c.drawRightString(530, y, total)
    y -= 32
    c.setFont("Times-Bold", 11)
    c.drawString(300, y, "Total due (GBP)")
    c.drawRightString(530, y, "240.00")
    c.setFont("Times-Roman", 9)
    c.drawString(56, 120, "Payment within thirty days. Thank you for your custom.")
    c.showPage()
    c.save()


cv_times("cv_labels_reportlab.pdf")
invoice_two_addresses("invoice_two_addresses_reportlab.pdf")
headings_over_tables("headings_over_tables_reportlab.pdf")
lists_after_paragraph("lists_after_paragraph_reportlab.pdf")
