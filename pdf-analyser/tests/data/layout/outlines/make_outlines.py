#!/usr/bin/python3
# Two-column course outlines: modules of a heading, a short paragraph and a
# bullet list whose bullets are set in another font, a tab's width before
# the item text, each line a text object of its own. The modules of the two
# columns stand at the same heights or at different heights. Drawn by
# reportlab and printed by Chromium from CSS columns with column breaks, in
# a serif and a sans-serif face. Beside them what must stay a table: a
# schedule of aligned time/event pairs and a form of label/value pairs.
# Run from anywhere: /usr/bin/python3 make_outlines.py (needs reportlab and
# chromium).
import html
import os
import sys

from reportlab.lib.pagesizes import LETTER
from reportlab.lib.utils import simpleSplit
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from chromium_print import print_to_pdf  # noqa: E402
W, H = LETTER
pdfmetrics.registerFont(TTFont("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))

MODULES = [
    ("Module 1: Foundations", "We begin with the ideas the rest of the course builds on, and we practise "
     "writing short proofs that a reader can follow.",
     ["Sets, relations and functions", "Proof by induction", "Counting arguments"]),
    ("Module 2: Algorithms", "Sorting and searching are studied with their running costs, measured on "
     "inputs of growing size.",
     ["Merge sort and quick sort", "Binary search trees", "Hash tables and their collisions"]),
    ("Module 3: Graphs", "Graphs model networks of roads, people and computers; we learn to search them "
     "and to find short routes.",
     ["Breadth-first search", "Shortest paths", "Spanning trees"]),
    ("Module 4: Assessment", "Marks come from weekly work and a final written exam, with a group project "
     "in the middle of the term.",
     ["Weekly problem sets", "A group project", "The final exam"]),
]
FACES = {"serif": ("Times-Roman", "Times-Bold", "'Liberation Serif', serif"),
         "sans": ("Helvetica", "Helvetica-Bold", "'Liberation Sans', sans-serif")}
LEFT, GUTTER = 72, 36
COLW = (W - 2 * LEFT - GUTTER) / 2
SIZE = 11
# Spacing of a module: (line pitch, heading size, white under a module).
# Spaced: the white between modules parts the page into bands of one module
# a column; tight: nothing parts it.
SPACING = {"spaced": (14, 14, 24), "tight": (16, 16, 6)}


def rl_module(c, face, x, y, module, spacing):
    """Draws one module from baseline y down; returns the next module's y."""
    body, bold, _ = FACES[face]
    lead, hsize, after = SPACING[spacing]
    head, text, bullets = module
    c.setFont(bold, hsize)
    c.drawString(x, y, head)
    y -= lead
    for line in simpleSplit(text, body, SIZE, COLW):
        c.setFont(body, SIZE)
        c.drawString(x, y, line)
        y -= lead
    for item in bullets:
        c.setFont("DejaVuSans", SIZE)
        c.drawString(x + 18, y, "\u25cf")
        c.setFont(body, SIZE)
        c.drawString(x + 36, y, item)
        y -= lead
    return y - after


def rl_outline(name, face, spacing, aligned):
    """Two modules a column. Aligned: the right column's modules start at
    the heights of those beside them; otherwise the right column starts
    lower and its modules fall between the left one's."""
    _, bold, _ = FACES[face]
    c = canvas.Canvas(os.path.join(HERE, name), pagesize=LETTER, invariant=1)
    c.setFont(bold, 20)
    c.drawString(LEFT, H - 72, "Course Outline")
    yl, yr = H - 110, H - 110 - (0 if aligned else 50)
    for k in range(2):
        yl = rl_module(c, face, LEFT, yl, MODULES[k], spacing)
        yr = rl_module(c, face, LEFT + COLW + GUTTER, yr, MODULES[k + 2], spacing)
    c.save()


def rl_schedule(name, face):
    """A timetable of two days: time and event side by side, one pair a
    row, a day's heading and a white band between the days."""
    body, bold, _ = FACES[face]
    c = canvas.Canvas(os.path.join(HERE, name), pagesize=LETTER, invariant=1)
    c.setFont(bold, 18)
    c.drawString(LEFT, H - 72, "Open Days Programme")
    events = ["Welcome and coffee", "Opening talk", "Campus tour", "Taster lecture", "Lunch in the hall",
              "Subject fair", "Meet the tutors", "Student panel", "Library visit", "Sports centre",
              "Closing remarks", "Buses leave"]
    y = H - 110
    for day in ("Friday", "Saturday"):
        c.setFont(bold, 13)
        c.drawString(LEFT, y, day)
        y -= 20
        for k, ev in enumerate(events):
            c.setFont(body, SIZE)
            c.drawString(LEFT, y, f"{9 + k // 2:02d}:{30 * (k % 2):02d}")
            c.drawString(LEFT + 120, y, ev)
            y -= 16
        y -= 24
    c.save()


def rl_form(name, face):
    """A form: labels on the left, values beside them, in two parts."""
    body, bold, _ = FACES[face]
    c = canvas.Canvas(os.path.join(HERE, name), pagesize=LETTER, invariant=1)
    c.setFont(bold, 18)
    c.drawString(LEFT, H - 72, "Enrolment Details")
    parts = [[("Name", "Ada Lovelace"), ("Student number", "20270143"), ("Course", "Discrete Mathematics"),
              ("Year", "First"), ("Tutor", "Dr C. Babbage"), ("Email", "ada@example.org"),
              ("Phone", "01632 960 123"), ("Start date", "4 October 2027"), ("Mode", "Full time"),
              ("Campus", "North")],
             [("Contact", "Mary Somerville"), ("Relation", "Aunt"), ("Phone", "01632 960 456"),
              ("Email", "mary@example.org"), ("Street", "12 Hill Road"), ("Town", "Riverton"),
              ("Postcode", "RT1 4AB"), ("Country", "United Kingdom"), ("Language", "English"),
              ("Signed", "3 September 2027")]]
    y = H - 110
    for part in parts:
        for label, value in part:
            c.setFont(bold, SIZE)
            c.drawString(LEFT, y, label)
            c.setFont(body, SIZE)
            c.drawString(LEFT + 150, y, value)
            y -= 18
        y -= 30
    c.save()


def chromium(name, body):
    print_to_pdf(os.path.join(HERE, name), body)


def cr_outline(name, face, spacing, aligned):
    """CSS columns; the third module breaks to the second column. Aligned:
    the modules beside each other have the same lines, so they stand at the
    same heights; otherwise the right column starts lower."""
    lead, hsize, after = SPACING[spacing]
    mods = []
    for k, (head, text, bullets) in enumerate(MODULES):
        brk = ' style="break-before: column"' if k == 2 else ""
        pad = '<p class="gap"></p>' if k == 2 and not aligned else ""
        items = "".join(f'<li><span class="b">\u25cf</span>{html.escape(b)}</li>' for b in bullets)
        mods.append(f'<div class="m"{brk}>{pad}<h2>{html.escape(head)}</h2><p>{html.escape(text)}</p>'
                    f'<ul>{items}</ul></div>')
    chromium(name, f"""<html><head><meta charset="utf-8"><style>
@page {{ size: letter; margin: 1in; }}
body {{ font-family: {FACES[face][2]}; font-size: {SIZE}pt; line-height: {lead}pt; margin: 0; }}
.cols {{ columns: 2; column-gap: {GUTTER}pt; column-fill: auto; height: 8in; }}
h1 {{ font-size: 20pt; margin: 0 0 18pt; }} h2 {{ font-size: {hsize}pt; margin: 0; }}
p {{ margin: 0; }} .gap {{ height: 50pt; }}
ul {{ list-style: none; margin: 0 0 {after}pt; padding-left: 18pt; }}
.b {{ font-family: 'DejaVu Sans'; display: inline-block; width: 18pt; }}
</style></head><body><h1>Course Outline</h1>
<div class="cols">{''.join(mods)}</div></body></html>""")


for face in FACES:
    for spacing in SPACING:
        rl_outline(f"rl_outline_{spacing}_{face}.pdf", face, spacing, True)
        cr_outline(f"chromium_outline_{spacing}_{face}.pdf", face, spacing, True)
    rl_outline(f"rl_outline_staggered_{face}.pdf", face, "spaced", False)
    cr_outline(f"chromium_outline_staggered_{face}.pdf", face, "spaced", False)
    rl_schedule(f"rl_schedule_{face}.pdf", face)
    rl_form(f"rl_form_{face}.pdf", face)
