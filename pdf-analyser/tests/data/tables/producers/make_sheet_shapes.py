#!/usr/bin/python3
"""Rebuilds the hand-drawn spreadsheet-export fixtures with reportlab's
canvas (python3-reportlab; the tests do not need it). Each draws a sheet the
way a desktop exporter lays out its page:

sheet_cell_edges.pdf: a 12-column table whose cell borders are drawn as
  separate thin filled rectangles, one per cell edge, over 36 columns of the
  print area (24 of them empty); its text one cell at a time, row by row; a
  label cell that spans two rows, the second row's first cell empty.
sheet_cell_strokes.pdf: the same with each cell edge stroked as a short
  line of its own.
sheet_column_text.pdf: a gridded sheet whose grid lines run the whole width
  and height as long lines, its text drawn column by column; also a label
  over two rows.
sheet_page_lines.pdf: four pages, each with the line "Green file, Page n"
  at its top and a part of the table; the last page ends in a bold
  "Grand Total" row.

Usage: make_sheet_shapes.py OUT_DIR
"""
import os
import sys

from reportlab.lib.pagesizes import A4, landscape
from reportlab.pdfgen import canvas

HEAD = ["Feature Name", "Character", "Width", "Height", "Depth", "Mass", "Cost", "Stock", "Orders",
        "Returns", "Rating", "Code"]
LABELS = ["Anchor", "Bracket", "Clamp", "Dowel", "Eyelet", "Flange", "Gasket", "Hinge", "Insert",
          "Joint", "Keeper", "Latch"]
FIRST_W, COL_W, ROW_H = 80.0, 48.0, 12.0


def figure(r, c):
    if (r * 7 + c * 5) % 17 == 0:
        return ""
    return str(10 + (r * 131 + c * 71) % 990)


def rows(count=len(LABELS)):
    out = [HEAD]
    for r in range(count):
        out.append([LABELS[r % len(LABELS)], "ABCDEFGHIJKL"[r % 12] + "x"] + [figure(r, c) for c in range(10)])
    # A label over two rows: the second row's first cell is empty.
    out[5][0] = "Feature Name"
    out[6][0] = ""
    return out


def col_x(left, c):
    return left if c == 0 else left + FIRST_W + (c - 1) * COL_W


def col_w(c):
    return FIRST_W if c == 0 else COL_W


def text_in_cell(pdf, table, r, c, left, top, bold_rows=()):
    text = table[r][c]
    if not text:
        return
    pdf.setFont("Helvetica-Bold" if r == 0 or r in bold_rows else "Helvetica", 8)
    y = top - (r + 1) * ROW_H + 3.5
    if c < 2 or r == 0:
        pdf.drawString(col_x(left, c) + 2, y, text)
    else:
        pdf.drawRightString(col_x(left, c) + col_w(c) - 2, y, text)


def cell_edges(out, name="sheet_cell_edges.pdf", stroked=False):
    pdf = canvas.Canvas(os.path.join(out, name), pagesize=landscape(A4))
    pdf.setLineWidth(0.5)
    table = rows()
    left, top, thin = 20.0, 560.0, 0.5
    cols = 36
    width = lambda c: col_w(c) if c < 12 else 20.0  # noqa: E731
    xs = [left]
    for c in range(cols):
        xs.append(xs[-1] + width(c))
    for r in range(len(table)):
        y = top - (r + 1) * ROW_H
        for c in range(cols):
            # Each cell's own edges; the label over two rows has no edge between them.
            edges = [(xs[c], y, xs[c], y + ROW_H), (xs[c + 1], y, xs[c + 1], y + ROW_H)]
            if not (c == 0 and r == 6):
                edges.append((xs[c], y + ROW_H, xs[c + 1], y + ROW_H))
            if r == len(table) - 1:
                edges.append((xs[c], y, xs[c + 1], y))
            for x0, y0, x1, y1 in edges:
                if stroked:
                    pdf.line(x0, y0, x1, y1)
                elif x0 == x1:
                    pdf.rect(x0 - thin / 2, y0, thin, y1 - y0, stroke=0, fill=1)
                else:
                    pdf.rect(x0, y0 - thin / 2, x1 - x0, thin, stroke=0, fill=1)
        for c in range(12):
            if r == 5 and c == 0:
                continue
            text_in_cell(pdf, table, r, c, left, top)
        if r == 5:
            # The merged label sits in the middle of its two rows.
            pdf.setFont("Helvetica", 8)
            pdf.drawString(left + 2, top - 7 * ROW_H + 3.5 + ROW_H / 2, table[5][0])
    pdf.showPage()
    pdf.save()


def column_text(out):
    pdf = canvas.Canvas(os.path.join(out, "sheet_column_text.pdf"), pagesize=landscape(A4))
    table = rows()
    left, top = 20.0, 560.0
    right = col_x(left, 11) + COL_W
    bottom = top - len(table) * ROW_H
    pdf.setLineWidth(0.25)
    for r in range(len(table) + 1):
        y = top - r * ROW_H
        if r == 6:
            pdf.line(col_x(left, 1), y, right, y)
        else:
            pdf.line(left, y, right, y)
    for c in range(13):
        x = col_x(left, c) if c < 12 else right
        pdf.line(x, top, x, bottom)
    for c in range(12):
        for r in range(len(table)):
            text_in_cell(pdf, table, r, c, left, top)
    pdf.showPage()
    pdf.save()


def page_lines(out):
    pdf = canvas.Canvas(os.path.join(out, "sheet_page_lines.pdf"), pagesize=landscape(A4))
    for page in range(4):
        table = [HEAD] + [[LABELS[(page * 8 + r) % 12] + " " + str(page * 8 + r + 1),
                           "ABCDEFGHIJKL"[r % 12] + "x"] + [figure(page * 8 + r, c) for c in range(10)]
                          for r in range(8)]
        bold = ()
        if page == 3:
            table.append(["Grand Total", ""] + [str(5000 + c * 37) for c in range(10)])
            bold = (len(table) - 1,)
        pdf.setFont("Helvetica", 9)
        pdf.drawCentredString(421, 570, "Green file, Page %d" % (page + 1))
        left, top = 20.0, 540.0
        right = col_x(left, 11) + COL_W
        pdf.setLineWidth(0.25)
        for r in range(len(table) + 1):
            pdf.line(left, top - r * ROW_H, right, top - r * ROW_H)
        for c in range(13):
            x = col_x(left, c) if c < 12 else right
            pdf.line(x, top, x, top - len(table) * ROW_H)
        for r in range(len(table)):
            for c in range(12):
                text_in_cell(pdf, table, r, c, left, top, bold)
        pdf.showPage()
    pdf.save()


def main():
    out = sys.argv[1]
    cell_edges(out)
    cell_edges(out, "sheet_cell_strokes.pdf", stroked=True)
    column_text(out)
    page_lines(out)


if __name__ == "__main__":
    main()
