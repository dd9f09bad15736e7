#!/usr/bin/python3
"""Invoices with a header of three side-by-side blocks (title, label/value
pairs, an address) on baselines of their own, an item table under rules
whose total captions, set flush right with the tax column, reach into the
unit price column, and a payment slip painted before the invoice above it.

/usr/bin/python3 make_header_block_invoices.py OUTDIR  (reportlab; the fpdf
twin is make_header_block_invoice.php)
"""
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

out = sys.argv[1] if len(sys.argv) > 1 else "."
c = canvas.Canvas(f"{out}/invoice_reportlab_header_blocks.pdf", pagesize=A4, invariant=1)
c.setCreator("make_header_block_invoices.py")


def text(x, y, s, size=9, bold=False, right=False):
    c.setFont("Helvetica-Bold" if bold else "Helvetica", size)
    (c.drawRightString if right else c.drawString)(x, y, s)


# The slip at the page's foot first, as the stream of a form filler would.
text(30, 175, "REMITTANCE SLIP", 22)
for i, (label, value) in enumerate(
    [("Client", "Harbour Tools Ltd"), ("Invoice No.", "A-2291"), ("Amount Due", "1,187.55"), ("Due", "Mar 14, 2026")]
):
    text(340, 185 - 15 * i, label, bold=True)
    text(430, 185 - 15 * i, value)
for i, line in enumerate(["Northfield Supplies", "8 Quay Road", "Porthaven PH3 9QA"]):
    text(60, 150 - 13 * i, line)
text(30, 40, "Northfield Supplies Ltd, 8 Quay Road, Porthaven PH3 9QA. Company no. 0481516.", 7)

# Header: three blocks, each on its own pitch.
text(30, 760, "INVOICE", 24)
text(58, 736, "Harbour Tools Ltd")
for i, (label, value) in enumerate(
    [("Invoice Date", "Feb 12, 2026"), ("Invoice Number", "A-2291"), ("Reference", "PO 7731")]
):
    text(360, 772 - 29 * i, label, bold=True)
    text(360, 761 - 29 * i, value)
for i, line in enumerate(["Northfield Supplies", "8 Quay Road", "Porthaven", "PH3 9QA", "United Kingdom"]):
    text(472, 770 - 13.5 * i, line)

# Item table under rules; the captions end with the tax column.
cols = [30, 270, 350, 432, 486, 566]
heads = ["Description", "Quantity", "Unit Price", "Tax", "Amount GBP"]
ends = [None, 348, 430, 484, 564]
y = 610
for k, h in enumerate(heads):
    if k == 0:
        text(32, y, h, bold=True)
    else:
        text(ends[k], y, h, bold=True, right=True)
c.setLineWidth(0.5)
for ry in (y - 9, y - 44):
    for a, b in zip(cols, cols[1:]):
        c.line(a, ry, b, ry)
rows = [["Site survey and cable routing plan", "2.00", "310.00", "20.00%", "620.00"],
        ["Patch panel fitting", "3.00", "109.63", "20.00%", "328.89"]]
for r, row in enumerate(rows):
    ry = y - 24 - 13 * r
    text(32, ry, row[0])
    for k in range(1, 5):
        text(ends[k], ry, row[k], right=True)
for i, (cap, fig, bold) in enumerate(
    [("Subtotal", "948.89", False), ("TOTAL VAT 20.00%", "238.66", False), ("TOTAL GBP", "1,187.55", True)]
):
    ry = y - 66 - 22 * i
    text(484, ry, cap, bold=bold, right=True)
    text(564, ry, fig, bold=bold, right=True)
c.line(324, y - 100, 566, y - 100)

text(30, 440, "Due Date: Mar 14, 2026", 11, bold=True)
text(30, 428, "Please quote the invoice number with your payment and send the slip below with a cheque.")
text(30, 417, "Bank transfer preferred: sort code 20-41-77, account 30917264, reference A-2291.")
c.showPage()
c.save()
