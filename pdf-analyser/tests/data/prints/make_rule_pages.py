# Hand-drawn pages with single rules, in two faces (Helvetica, Times): a
# table ruled only under its header row with a wrapped cell, and the pages
# such a table must not be read from: a heading over a rule and prose, a
# two-part title over a rule and prose, a rule over a bulleted list, and a
# title over a rule with an indented list under it.
# Run with /usr/bin/python3 (reportlab). Writes rule_pages.helvetica.pdf and
# rule_pages.times.pdf.
import os

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
PROSE = [
    "The service reads its settings when it starts and again whenever the file changes, so a",
    "change takes effect without a restart; settings it does not know are reported and left alone.",
]


def page(c, regular, bold):
    width, height = A4
    left, right = 72, width - 72
    y = height - 80

    def text(x, s, font=regular, size=11):
        c.setFont(font, size)
        c.drawString(x, y, s)

    def rule():
        c.setLineWidth(0.6)
        c.line(left - 5, y - 5, left + 460, y - 5)

    # A table: header row, a rule under it, a cell wrapped over two lines.
    text(left, "Setting", bold)
    text(left + 132, "Default", bold)
    text(left + 264, "Meaning", bold)
    rule()
    y -= 20
    for name, default, meaning in (("port", "8080", ["Where the service listens"]),
                                   ("workers", "4", ["How many requests are served", "at the same time"]),
                                   ("log", "info", ["How much is written to the log"])):
        text(left, name)
        text(left + 132, default)
        for k, line in enumerate(meaning):
            c.setFont(regular, 11)
            c.drawString(left + 264, y - 14 * k, line)
        y -= 14 * (len(meaning) - 1) + 18
    y -= 14
    for line in PROSE:
        text(left, line)
        y -= 14
    y -= 24
    # A heading over a rule, prose under it.
    text(left, "Installation", bold, 14)
    rule()
    y -= 22
    for line in PROSE:
        text(left, line)
        y -= 14
    y -= 24
    # A title in two parts over a rule, prose under it.
    text(left, "Chapter 2", bold, 12)
    text(left + 200, "Getting started", bold, 12)
    rule()
    y -= 22
    for line in PROSE:
        text(left, line)
        y -= 14
    y -= 10
    # A short line over a rule, a bulleted list under it.
    text(left, "Before you begin:")
    rule()
    y -= 20
    for item in ("Install the runtime", "Open the port"):
        text(left + 12, "\u2022")
        text(left + 24, item)
        y -= 16
    y -= 20
    # A title in two parts over a rule, an indented list under it.
    text(left, "Step 1", bold, 12)
    text(left + 200, "Prepare", bold, 12)
    rule()
    y -= 20
    for item in ("Wash the parts", "Dry them"):
        text(left + 12, "\u2022")
        text(left + 24, item)
        y -= 16


def main():
    for name, regular, bold in (("helvetica", "Helvetica", "Helvetica-Bold"), ("times", "Times-Roman", "Times-Bold")):
        c = canvas.Canvas(os.path.join(HERE, f"rule_pages.{name}.pdf"), pagesize=A4)
        page(c, regular, bold)
        c.showPage()
        c.save()


if __name__ == "__main__":
    main()
