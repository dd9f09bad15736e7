# A small book with one numbered item per page: the item's number (which
# goes on with the page) and its title head each page, the page number
# stands at the foot, and one page holds a paragraph that is only a number.
from reportlab.lib.pagesizes import A5
from reportlab.pdfgen import canvas

TITLES = ["The Harbour at Dawn", "Nets on the Quay", "A Storm from the West", "The Lighthouse Keeper"]
WORDS = ("boats gulls crews moorings benches hulls markets carts nets ropes sails tides "
         "harbours quays storms keepers lamps towers cliffs waves").split()


def paragraph(page, n):
    w = WORDS[(page * 3 + n * 5) % len(WORDS):] + WORDS
    return (f"The {w[0]} came in before the {w[1]} and the {w[2]} followed them along the wall. "
            f"Every one of the {w[3]} knew the {w[4]} and counted the {w[5]} as they passed.")


def lines_of(text, width=48):
    out, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > width:
            out.append(line)
            line = word
        else:
            line = f"{line} {word}".strip()
    return out + [line]


c = canvas.Canvas("lone_numbers_reportlab.pdf", pagesize=A5)
c.setPageCompression(1)
width, height = A5
for page, title in enumerate(TITLES, start=1):
    top = height - 60
    c.setFont("Helvetica-Bold", 11)
    c.drawString(56, top, str(page + 4))
    c.drawString(84, top, title)
    c.setFont("Helvetica", 10)
    y = top - 40
    for n in range(3):
        for line in lines_of(paragraph(page, n)):
            c.drawString(56, y, line)
            y -= 13
        y -= 16
        if page == 3 and n == 0:
            c.drawString(56, y, "42")
            y -= 29
    c.drawCentredString(width / 2, 30, str(page))
    c.showPage()
c.save()
