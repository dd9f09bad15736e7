#!/usr/bin/python3
# Makes the table fixtures: LibreOffice tables (from HTML) and reportlab pages.
# Run from this folder: /usr/bin/python3 make_fixtures.py (needs soffice and reportlab).
import os
import subprocess
import tempfile

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas
from reportlab.platypus import SimpleDocTemplate, Table, TableStyle

HERE = os.path.dirname(os.path.abspath(__file__))

LO_TABLES = {
    "lo_grid": """<table border="1" cellpadding="4">
<tr><th>Fruit</th><th>Colour</th><th>Price</th></tr>
<tr><td>Apple</td><td>Red</td><td>1.20</td></tr>
<tr><td>Banana</td><td>Yellow</td><td>0.50</td></tr>
<tr><td>Plum</td><td>Purple</td><td>2.10</td></tr>
</table>""",
    "lo_merged": """<table border="1" cellpadding="4">
<tr><th colspan="2">Region</th><th>Sales</th></tr>
<tr><td>North</td><td>Oslo</td><td>120</td></tr>
<tr><td>South</td><td>Rome</td><td>340</td></tr>
<tr><td>East</td><td>Riga</td><td>75</td></tr>
</table>""",
    "lo_no_lines": """<table border="0" cellpadding="6">
<tr><td>Station</td><td>Rain</td><td>Wind</td></tr>
<tr><td>Bergen</td><td>230</td><td>14</td></tr>
<tr><td>Tromso</td><td>98</td><td>21</td></tr>
<tr><td>Oslo</td><td>76</td><td>9</td></tr>
</table>""",
    "lo_two_pages": "<p>Inventory</p><table border=\"1\" cellpadding=\"3\"><thead><tr><th>Code</th><th>Part</th><th>Stock</th></tr></thead><tbody>"
    + "".join(f"<tr><td>P{i:03d}</td><td>Part number {i}</td><td>{i * 7 % 97}</td></tr>" for i in range(1, 71))
    + "</tbody></table>",
}


def libreoffice():
    with tempfile.TemporaryDirectory() as tmp:
        for name, body in LO_TABLES.items():
            src = os.path.join(tmp, name + ".html")
            with open(src, "w") as f:
                f.write(f"<html><body>{body}</body></html>")
            subprocess.run(["soffice", "--headless", "--convert-to", "pdf:writer_pdf_Export", "--outdir", HERE, src],
                           check=True, capture_output=True)


def striped():
    doc = SimpleDocTemplate(os.path.join(HERE, "rl_striped.pdf"), pagesize=A4)
    data = [["Item", "Quantity", "Price"], ["Bolt", "40", "0.10"], ["Nut", "40", "0.05"], ["Washer", "80", "0.02"],
            ["Screw", "25", "0.12"]]
    t = Table(data, colWidths=[160, 120, 120])
    t.setStyle(TableStyle([("ROWBACKGROUNDS", (0, 0), (-1, -1), [colors.lightgrey, colors.white])]))
    doc.build([t])


def invoice():
    c = canvas.Canvas(os.path.join(HERE, "rl_invoice.pdf"), pagesize=A4)
    c.setFont("Helvetica", 11)
    c.drawString(72, 780, "Invoice 2041")
    rows = [("Item", "Quantity", "Price"), ("Paper", "2", "4.50"), ("Ink", "1", "22.00"), ("Stapler", "1", "9.90"),
            ("Folders", "10", "0.80")]
    for i, (a, b, p) in enumerate(rows):
        y = 740 - 16 * i
        c.drawString(72, y, a)
        c.drawRightString(300, y, b)
        c.drawRightString(420, y, p)
    c.save()


def contents():
    c = canvas.Canvas(os.path.join(HERE, "rl_contents.pdf"), pagesize=A4)
    c.setFont("Helvetica", 11)
    c.drawString(72, 780, "Contents")
    for i, (title, page) in enumerate([("Introduction", 1), ("Methods", 4), ("Results", 9), ("Discussion", 15),
                                       ("References", 21)]):
        y = 750 - 16 * i
        c.drawString(72, y, title)
        c.drawString(180, y, "." * 60)
        c.drawRightString(500, y, str(page))
    c.save()


def two_columns():
    c = canvas.Canvas(os.path.join(HERE, "rl_two_columns.pdf"), pagesize=A4)
    c.setFont("Helvetica", 10)
    left = ["The committee met on a cold morning", "and agreed that the old bridge should", "be repaired before the winter floods",
            "arrived, since the ferry could not", "carry the carts that the market needs", "every week of the year without fail."]
    right = ["Later in the day the engineers gave", "their estimate for the stone work and", "the timber, which was higher than the",
             "town had hoped, so the council asked", "for a second opinion from the guild", "in the neighbouring valley town."]
    for i in range(len(left)):
        y = 760 - 13 * i
        c.drawString(72, y, left[i])
        c.drawString(310, y, right[i])
    c.save()


def chart():
    # A bar chart drawn as a charting library does: axes, ticks, value labels, filled bars.
    c = canvas.Canvas(os.path.join(HERE, "rl_chart.pdf"), pagesize=A4)
    c.setFont("Helvetica", 11)
    c.drawString(72, 780, "Monthly sales")
    x0, y0, h = 100, 500, 200
    c.line(x0, y0, x0 + 330, y0)
    c.line(x0, y0, x0, y0 + h)
    c.setFont("Helvetica", 8)
    for v in range(0, 60, 10):
        y = y0 + h * v / 50
        c.line(x0 - 5, y, x0, y)
        c.drawRightString(x0 - 8, y - 3, str(v))
    c.setFillColor(colors.steelblue)
    for i, (name, v) in enumerate(zip(["Jan", "Feb", "Mar", "Apr", "May", "Jun"], [13, 5, 20, 22, 37, 45])):
        x = x0 + 15 + 52 * i
        c.rect(x, y0, 30, h * v / 50, stroke=0, fill=1)
        c.setFillColor(colors.black)
        c.line(x + 15, y0, x + 15, y0 - 5)
        c.drawCentredString(x + 15, y0 - 15, name)
        c.setFillColor(colors.steelblue)
    c.save()


def zebra():
    # A longer price list with every row shaded: the row bands touch and form one cluster.
    doc = SimpleDocTemplate(os.path.join(HERE, "rl_zebra.pdf"), pagesize=A4)
    data = [["Code", "Part", "Stock"]] + [[f"Z{i:02d}", f"Gear {i}", str(i * 13 % 50)] for i in range(1, 12)]
    t = Table(data, colWidths=[100, 200, 100])
    t.setStyle(TableStyle([("ROWBACKGROUNDS", (0, 0), (-1, -1), [colors.lightgrey, colors.whitesmoke])]))
    doc.build([t])


def shaded_cells():
    # Every cell its own filled box with white gaps between them; no ruling lines.
    c = canvas.Canvas(os.path.join(HERE, "rl_shaded_cells.pdf"), pagesize=A4)
    rows = [("Planet", "Moons", "Rings"), ("Mars", "2", "No"), ("Jupiter", "95", "Yes"), ("Saturn", "146", "Yes"),
            ("Uranus", "28", "Yes")]
    for r, row in enumerate(rows):
        for col, text in enumerate(row):
            x, y = 80 + 122 * col, 700 - 22 * r
            c.setFillColor(colors.Color(0.85, 0.9, 0.95))
            c.rect(x, y, 120, 20, stroke=0, fill=1)
            c.setFillColor(colors.black)
            c.setFont("Helvetica", 10)
            c.drawString(x + 6, y + 6, text)
    c.save()


def stacked_boxes():
    # A form's options, each in a framed box of its own, one under the other.
    c = canvas.Canvas(os.path.join(HERE, "rl_stacked_boxes.pdf"), pagesize=A4)
    c.setFont("Helvetica", 12)
    c.drawString(72, 760, "Choose a delivery option")
    c.setFont("Helvetica", 10)
    for i, label in enumerate(["Standard post", "Express courier", "Pick up in store", "Locker collection",
                                  "Weekend delivery", "Drone drop"]):
        y = 700 - 34 * i
        c.rect(72, y, 260, 30, stroke=1, fill=0)
        c.drawString(82, y + 11, label)
    c.save()


def bars():
    # A bar chart whose bars stand 6 points apart, so they form one cluster of rectangles.
    c = canvas.Canvas(os.path.join(HERE, "rl_bars.pdf"), pagesize=A4)
    c.setFont("Helvetica", 11)
    c.drawString(72, 780, "Rainfall by month")
    c.setFont("Helvetica", 7)
    for i, v in enumerate([40, 65, 90, 120, 150, 180, 60, 30]):
        x = 100 + 18 * i
        c.setFillColor(colors.steelblue)
        c.rect(x, 500, 12, v, stroke=0, fill=1)
        c.setFillColor(colors.black)
        c.drawCentredString(x + 6, 504 + v, str(v))
    c.save()


def financial():
    # A small-type statement under body-size prose, its year headings in the body size.
    c = canvas.Canvas(os.path.join(HERE, "rl_financial.pdf"), pagesize=A4)
    c.setFont("Helvetica", 10)
    prose = ["The group grew its revenue in a year of steady demand, while the cost of",
             "sales rose with the price of materials. The statement below sets out the",
             "results of the year against the year before, in thousands of euros."]
    for i, line in enumerate(prose):
        c.drawString(72, 760 - 13 * i, line)
    c.drawRightString(380, 700, "2024")
    c.drawRightString(480, 700, "2023")
    rows = [("Revenue", "12,400", "11,050"), ("Cost of sales", "(7,150)", "(6,480)"),
            ("Gross profit", "5,250", "4,570"), ("Operating expenses", "(2,310)", "(2,120)"),
            ("Operating profit", "2,940", "2,450"), ("Finance costs", "(310)", "(295)"),
            ("Profit before tax", "2,630", "2,155")]
    c.setFont("Helvetica", 8)
    for i, (label, a, b) in enumerate(rows):
        y = 686 - 12 * i
        c.drawString(72, y, label)
        c.drawRightString(380, y, a)
        c.drawRightString(480, y, b)
    c.setFont("Helvetica", 10)
    for i, line in enumerate(["Figures in brackets are costs. The board proposes a dividend of",
                              "forty cents a share, to be paid after the annual meeting in May."]):
        c.drawString(72, 580 - 13 * i, line)
    c.save()


def schedule():
    # A borderless timetable in the body size between paragraphs.
    c = canvas.Canvas(os.path.join(HERE, "rl_schedule.pdf"), pagesize=A4)
    c.setFont("Helvetica", 10)
    c.drawString(72, 770, "The ferry keeps its summer timetable until the end of September.")
    c.drawString(72, 757, "Crossings take forty minutes in fair weather.")
    rows = [("Departure", "Harbour", "Arrival", "Days"), ("07:15", "North pier", "07:55", "Mon-Fri"),
            ("09:30", "North pier", "10:10", "Daily"), ("12:45", "Old quay", "13:25", "Daily"),
            ("16:00", "North pier", "16:40", "Mon-Sat"), ("18:20", "Old quay", "19:00", "Sun")]
    for i, row in enumerate(rows):
        y = 725 - 15 * i
        for x, text in zip([72, 170, 290, 390], row):
            c.drawString(x, y, text)
    c.drawString(72, 620, "Tickets are sold on board; children under five travel free of charge.")
    c.save()


def tagged():
    # A table that the tags of the document declare, cell by cell.
    body = """<table border="1" cellpadding="4">
<tr><th>Day</th><th>Opens</th><th>Closes</th></tr>
<tr><td>Monday</td><td>08:00</td><td>17:00</td></tr>
<tr><td>Saturday</td><td>10:00</td><td>14:00</td></tr>
</table>"""
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "lo_tagged.html")
        with open(src, "w") as f:
            f.write(f"<html><body>{body}</body></html>")
        export = 'pdf:writer_pdf_Export:{"UseTaggedPDF":{"type":"boolean","value":"true"}}'
        subprocess.run(["soffice", "--headless", "--convert-to", export, "--outdir", HERE, src], check=True,
                       capture_output=True)


if __name__ == "__main__":
    chart()
    libreoffice()
    striped()
    invoice()
    contents()
    two_columns()
    zebra()
    shaded_cells()
    stacked_boxes()
    bars()
    financial()
    schedule()
    tagged()
