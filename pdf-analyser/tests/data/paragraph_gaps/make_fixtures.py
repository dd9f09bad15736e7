#!/usr/bin/python3
# Pages of short paragraphs set a little further apart than their lines,
# and the double-spaced and justified pages they must not be confused with.
# Run with /usr/bin/python3 (reportlab). Writes qa.pdf, qa-serif.pdf,
# double-spaced.pdf and justified.pdf beside this script.
import os

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
pdfmetrics.registerFont(TTFont("DejaVuSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"))
pdfmetrics.registerFont(TTFont("DejaVuSerif-Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf"))

INTRO = ["The service keeps a copy of every upload and answers the questions users ask",
         "most often on this page, one short paragraph for each of them, with the",
         "answer right after the question in the same paragraph."]
QA = [("Can I use it offline?", " Yes, the client keeps the last week of files on the disk."),
      ("How large may a file be?", " Up to two gigabytes for every plan."),
      ("What if the upload stops?", " It resumes where it stopped once the line is back."),
      ("Who can see my files?", " Only the people you share them with.")]
OUTRO = ["Write to the help desk for anything else; it answers within a day, on work",
         "days and at weekends, in English and in German, by mail or by phone, and it",
         "keeps a record of every question."]


def run(c, x, y, parts, size):
    for font, text in parts:
        c.setFont(font, size)
        c.drawString(x, y, text)
        x += c.stringWidth(text, font, size)


def qa(name, regular, bold):
    c = canvas.Canvas(os.path.join(HERE, name), pagesize=A4)
    x, y, size, lead, space = 72, 760, 11, 14, 8
    for line in INTRO:
        run(c, x, y, [(regular, line)], size)
        y -= lead
    y -= space
    for q, a in QA:
        run(c, x, y, [(bold, q), (regular, a)], size)
        y -= lead + space
    for line in OUTRO:
        run(c, x, y, [(regular, line)], size)
        y -= lead
    c.save()


def double_spaced():
    # One paragraph, every line 24 points under the one before; a sentence
    # ends short of the measure and the next line opens with a bold term.
    c = canvas.Canvas(os.path.join(HERE, "double-spaced.pdf"), pagesize=A4)
    lines = [[("Helvetica", "The committee met twice in the spring and read the draft of the new rules")],
             [("Helvetica", "line by line, with the members of the staff who had written it. It agreed.")],
             [("Helvetica-Bold", "Quorum"), ("Helvetica", " was reached at both meetings, and the minutes of each of them were")],
             [("Helvetica", "sent to every member within a week, as the old rules ask, for comments.")],
             [("Helvetica", "The second meeting closed the reading and set the date of the vote for")],
             [("Helvetica", "the first week of the summer, when the whole membership is in town.")]]
    y = 760
    for parts in lines:
        run(c, 72, y, parts, 11)
        y -= 24
    c.save()


def justified():
    # Justified lines run to the measure: a bold term at a line's start
    # inside the paragraph follows a full line.
    c = canvas.Canvas(os.path.join(HERE, "justified.pdf"), pagesize=A4)
    words = ("The archive holds the letters of the firm from its first year to its last and the ledgers of "
             "every branch. It was sorted. **Ledgers** of the branches abroad stand apart from those at home, "
             "each shelf in the order of the years, and a card index names the clerk who kept each book and "
             "the years he kept it. **Letters** are filed by the name of the sender and then by date.").split()
    width, x0, size = 451, 72, 11
    y = 760
    line = []

    def wlen(w):
        return c.stringWidth(w.strip("*"), "Helvetica-Bold" if w.startswith("**") else "Helvetica", size)

    def emit(ws, last):
        nonlocal y
        total = sum(wlen(w) for w in ws)
        gap = (width - total) / (len(ws) - 1) if len(ws) > 1 and not last else c.stringWidth(" ", "Helvetica", size)
        x = x0
        for w in ws:
            font = "Helvetica-Bold" if w.startswith("**") else "Helvetica"
            c.setFont(font, size)
            c.drawString(x, y, w.strip("*"))
            x += wlen(w) + gap
        y -= 14

    for w in words:
        trial = line + [w]
        if line and sum(wlen(v) for v in trial) + 3 * (len(trial) - 1) > width:
            emit(line, False)
            line = [w]
        else:
            line = trial
    emit(line, True)
    for extra in ["A second paragraph follows the first, set as far below it as its own lines",
                  "are set, and it ends here."]:
        c.setFont("Helvetica", size)
        c.drawString(x0, y - 8, extra)
        y -= 14
    c.save()


qa("qa.pdf", "Helvetica", "Helvetica-Bold")
qa("qa-serif.pdf", "DejaVuSerif", "DejaVuSerif-Bold")
double_spaced()
justified()
