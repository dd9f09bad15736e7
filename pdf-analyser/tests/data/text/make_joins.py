#!/usr/bin/python3
"""Makes the ReportLab fixtures of the line-joining tests, next to this script.

caution_label.pdf: a two-column page whose notes carry a small bold badge
("CAUTION", half the text's size, a little above its baseline) set a few
points before the note's line.
indent_badge.pdf: a two-column page of notes whose first three lines are
indented around a badge ("!" large and "CAUTION" small, both bold) on the
third line's baseline, the later lines starting back at the badge.
footnotes_bottom_up.pdf: a page of prose with three footnotes that the page
paints last first, from the bottom up (as Google Docs does), the second
of two lines.
footnote_marks_bottom_up.pdf: a page of prose whose figures carry note marks,
with three short numbered notes under it that the page paints last first,
each note's mark a small raised number set as a run of its own before it
(as Google Docs does).
Needs python3-reportlab: /usr/bin/python3 make_joins.py
"""
import os

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = letter

NOTE = ["If you are filing this form", "for a foreign trust, you may have",
        "to file another return by the", "fifteenth day of the third month."]
BODY = ["The personal representative must file the return for a",
        "deceased person who was required to file a return for",
        "the year. A personal representative can be an executor,",
        "administrator, or anyone who is in charge of the property."]


def caution_label():
    c = canvas.Canvas(os.path.join(HERE, "caution_label.pdf"), pagesize=letter, invariant=1)
    for col, x0 in enumerate((42, 312)):
        y = H - 80
        for n in range(3):
            for line in BODY:
                c.setFont("Helvetica", 9.5)
                c.drawString(x0, y, line)
                y -= 12
            y -= 8
            for i, line in enumerate(NOTE):
                c.setFont("Helvetica-Oblique", 9.5)
                c.drawString(x0 + 31, y, line)
                if i == 2:
                    c.setFont("Helvetica-Bold", 4.8)
                    c.drawString(x0 + 2, y + 1.3, "CAUTION")
                y -= 12
            y -= 8
    c.save()


def indent_badge():
    c = canvas.Canvas(os.path.join(HERE, "indent_badge.pdf"), pagesize=letter, invariant=1)
    note = ["If you are filing this form for a", "foreign trust, you may have to file",
            "another return by the fifteenth", "day of the third month after the end",
            "of the trust's tax year, with a copy", "to each owner of the trust."]
    for col, x0 in enumerate((42, 312)):
        y = H - 80 - 40 * col
        for n in range(3):
            for line in BODY:
                c.setFont("Helvetica", 9.5)
                c.drawString(x0, y, line)
                y -= 11
            y -= 7
            for i, line in enumerate(note):
                c.setFont("Helvetica-Oblique", 9.5)
                c.drawString(x0 + (31 if i < 3 else 0), y, line)
                if i == 2:
                    c.setFont("Helvetica-Bold", 16.9)
                    c.drawString(x0 + 11, y + 7.5, "!")
                    c.setFont("Helvetica-Bold", 4.8)
                    c.drawString(x0 + 2, y + 1.3, "CAUTION")
                y -= 11
            y -= 7
    c.save()


BODY_TEXT = [
    "The survey of the northern coast was finished in the spring of that",
    "year, two months later than planned.1 The delay came from the weather",
    "and from the loss of one of the two boats in a storm.2 The charts",
    "were printed in the following winter and sold well.3",
]
NOTES = [
    ["1 The journals give the dates of each landing."],
    ["2 The second boat was found again a year later, on the far side of the",
     "bay, and brought back to the harbour."],
    ["3 A second printing followed within the year."],
]


def body_text(c, y):
    """The page's paragraph from baseline y on; gives the baseline after it."""
    for line in BODY_TEXT:
        c.setFont("Helvetica", 11)
        c.drawString(72, y, line)
        y -= 14
    return y


def footnotes_bottom_up():
    c = canvas.Canvas(os.path.join(HERE, "footnotes_bottom_up.pdf"), pagesize=letter, invariant=1)
    y = H - 90
    for _ in range(3):
        y = body_text(c, y) - 10
    # The notes from the bottom up: the last note first, each note's own
    # lines bottom up too.
    y = 72
    for note in reversed(NOTES):
        for line in reversed(note):
            c.setFont("Helvetica", 9)
            c.drawString(72, y, line)
            y += 11
    c.line(72, y + 2, 200, y + 2)
    c.save()


SHORT_NOTES = ["2021 estimate", "2020 estimate", "Census of 2011"]


def footnote_marks_bottom_up():
    c = canvas.Canvas(os.path.join(HERE, "footnote_marks_bottom_up.pdf"), pagesize=letter, invariant=1)
    y = H - 90
    for n in range(3):
        y = body_text(c, y)
        c.drawString(72, y, "The town counted %d households" % (1200 + 300 * n))
        c.setFont("Helvetica", 6.6)
        c.drawString(72 + c.stringWidth("The town counted 1200 households", "Helvetica", 11), y + 4.2,
                     str(n + 1))
        y -= 24
    # The notes from the bottom up, each mark raised before its text.
    y = 74
    for n in reversed(range(len(SHORT_NOTES))):
        c.setFont("Helvetica", 6)
        c.drawString(72, y + 3.8, str(n + 1))
        c.setFont("Helvetica", 10)
        c.drawString(78, y, SHORT_NOTES[n])
        y += 11.5
    c.line(72, y + 2, 200, y + 2)
    c.save()


if __name__ == "__main__":
    caution_label()
    indent_badge()
    footnotes_bottom_up()
    footnote_marks_bottom_up()
