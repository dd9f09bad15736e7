#!/usr/bin/python3
# Makes cell_links.pdf: a ruled table whose cells carry link annotations
# (a whole cell, part of a cell, one annotation over two cells, an address
# holding "|"), and below it a ruled table of the same kind without links.
# Run from this folder: /usr/bin/python3 make_cell_links_fixture.py
import os

from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))


def grid(c, x0, top, widths, rows, height=20):
    xs = [x0]
    for w in widths:
        xs.append(xs[-1] + w)
    ys = [top - i * height for i in range(len(rows) + 1)]
    for y in ys:
        c.line(xs[0], y, xs[-1], y)
    for x in xs:
        c.line(x, ys[0], x, ys[-1])
    for r, row in enumerate(rows):
        for k, text in enumerate(row):
            c.drawString(xs[k] + 4, ys[r] - 14, text)
    return xs, ys


def main():
    c = canvas.Canvas(os.path.join(HERE, "cell_links.pdf"), pagesize=A4)
    c.setFont("Helvetica", 10)
    c.drawString(60, 790, "The guides below are on the site; the second table lists the offices.")
    rows = [["Guide", "Topic", "Pages"],
            ["Alpha guide", "Water", "12"],
            ["Beta guide", "Soil and", "30"],
            ["Gamma guide", "Air", "8"],
            ["Delta guide", "Forests", "21"]]
    xs, ys = grid(c, 60, 770, [150, 150, 80], rows)
    f = c.stringWidth
    # Whole first cells.
    c.linkURL("https://example.org/alpha", (xs[0] + 4, ys[1] - 17, xs[0] + 4 + f("Alpha guide", "Helvetica", 10), ys[1] - 4), relative=0)
    c.linkURL("https://example.org/search?q=a|b", (xs[0] + 4, ys[3] - 17, xs[0] + 4 + f("Gamma guide", "Helvetica", 10), ys[3] - 4), relative=0)
    # Only "rock" of "Soil and rock", a run of its own in italics.
    at = xs[1] + 4 + f("Soil and ", "Helvetica", 10)
    c.setFont("Helvetica-Oblique", 10)
    c.drawString(at, ys[2] - 14, "rock")
    c.setFont("Helvetica", 10)
    c.linkURL("https://example.org/rock", (at, ys[2] - 17, at + f("rock", "Helvetica", 10), ys[2] - 4), relative=0)
    # One annotation over two cells of a row.
    c.linkURL("https://example.org/delta", (xs[0] + 2, ys[4] - 18, xs[2] - 2, ys[4] - 3), relative=0)

    c.drawString(60, 650, "Offices")
    grid(c, 60, 635, [150, 150, 80], [["Office", "Town", "Staff"],
                                       ["North", "Bergen", "14"],
                                       ["South", "Rome", "30"],
                                       ["East", "Riga", "7"]])
    c.showPage()
    c.save()


if __name__ == "__main__":
    main()
