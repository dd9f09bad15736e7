# A paper's first page: the title, the authors and their e-mail line set
# larger than the text (not bold), then a bold section head and prose:
# /usr/bin/python3 make_author_addresses.py
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

c = canvas.Canvas("author_addresses_reportlab.pdf", pagesize=A4)
c.setPageCompression(1)
c.setFont("Helvetica-Bold", 17)
c.drawCentredString(297, 760, "Storing Photos at Scale")
c.setFont("Helvetica", 12)
c.drawCentredString(297, 730, "Jane Roe, Richard Miles, Example Labs")
c.drawCentredString(297, 714, "{jroe, rmiles}@example.org")
c.setFont("Helvetica-Bold", 12)
c.drawString(72, 670, "1 Introduction")
c.setFont("Times-Roman", 10)
y = 650
for k in range(24):
    c.drawString(72, y, f"Line {k + 1} of the running text describes how the store keeps its photos on disk,")
    y -= 12
c.setFont("Helvetica-Bold", 12)
c.drawString(72, y - 16, "2 Design")
c.setFont("Times-Roman", 10)
y -= 36
for k in range(10):
    c.drawString(72, y, f"Line {k + 25} of the running text describes the index that each machine keeps.")
    y -= 12
c.showPage()
c.save()
