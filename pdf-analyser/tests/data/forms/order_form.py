# An order form with filled text fields and a ticked box, written by reportlab.
import sys
from reportlab.pdfgen import canvas
from reportlab.lib.pagesizes import A4

c = canvas.Canvas(sys.argv[1], pagesize=A4)
c.setFont("Helvetica-Bold", 18)
c.drawString(60, 780, "Equipment Order")
c.setFont("Helvetica", 12)
rows = [("Ordered by", "buyer", "Harbour Pilots Guild"),
        ("Item", "item", "Tide gauge model 7"),
        ("Quantity", "qty", "3 units"),
        ("Delivery", "delivery", "Pier 4, North Quay")]
y = 720
for label, name, value in rows:
    c.drawString(60, y + 6, label)
    c.acroForm.textfield(name=name, value=value, x=200, y=y, width=300, height=22,
                         fontName="Helvetica", fontSize=12, borderWidth=1)
    y -= 40
c.drawString(60, y + 6, "Express delivery")
c.acroForm.checkbox(name="express", x=200, y=y, size=16, checked=True, buttonStyle="check")
c.drawString(60, y - 40, "Orders are confirmed by mail within two days.")
c.save()
