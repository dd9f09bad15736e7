#!/usr/bin/python3
# Tagged pages written by hand the way a Word 2013 amendment form is tagged:
# per amendment a heading, a two-column table whose first row holds only an
# empty paragraph, the change set in bold italic inside the cell's text, and
# a language note; the tree lists them in that order. Times and Helvetica.
# Run: /usr/bin/python3 make_tagged_amendments.py
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(os.path.dirname(HERE)))
from hand_pdf import write_pdf  # noqa: E402
ITEMS = [("Amendment 1", "Recital A", "whereas the harbour was transferred in 1997;",
          [("whereas the harbour ", False), ("was restored ", True), ("in 1997;", False)]),
         ("Amendment 2", "Recital B", "whereas the basin was dredged each spring;",
          [("whereas the basin was dredged ", False), ("twice ", True), ("each spring;", False)])]
FONTS = {"times": ("Times-Roman", "Times-Bold", "Times-BoldItalic", "Times-Italic"),
         "helvetica": ("Helvetica", "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique")}


def make(path, fonts):
    content, tree = [], []  # tree: (role, [mcids]) or ("Table", rows of cells of mcids)
    mcid = 0

    def text(role_tag, font, x, y, runs):
        nonlocal mcid
        parts = []
        for s, f in runs:
            parts.append("/%s 11 Tf (%s) Tj" % (f, s))
        content.append("/%s <</MCID %d>> BDC BT %d %d Td %s ET EMC" % (role_tag, mcid, x, y, " ".join(parts)))
        mcid += 1
        return mcid - 1

    def empty(role_tag):
        nonlocal mcid
        content.append("/%s <</MCID %d>> BDC EMC" % (role_tag, mcid))
        mcid += 1
        return mcid - 1

    y = 780
    for head, where, old, new in ITEMS:
        tree.append(("H2", [text("H2", "F2", 72, y, [(head, "F2")])]))
        tree.append(("P", [text("P", "F2", 72, y - 28, [(where, "F2")])]))
        blank = empty("P")
        heads = [text("P", "F4", 110, y - 60, [("Motion for a resolution", "F4")]),
                 text("P", "F4", 360, y - 60, [("Amendment", "F4")])]
        left = text("P", "F1", 72, y - 84, [(old, "F1")])
        right = text("P", "F1", 320, y - 84, [(s, "F3" if b else "F1") for s, b in new])
        tree.append(("Table", [[[blank]], [[heads[0]], [heads[1]]], [[left], [right]]]))
        tree.append(("P", [text("P", "F1", 480, y - 116, [("Or. en", "F1")])]))
        y -= 200
    stream = "\n".join(content).encode("latin-1")

    objs = {1: b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>",
            2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            3: (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /StructParents 0 "
                b"/Resources << /Font << /F1 10 0 R /F2 11 0 R /F3 12 0 R /F4 13 0 R >> >> >>"),
            4: b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"}
    for k, name in enumerate(fonts):
        objs[10 + k] = b"<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>" % name.encode()
    next_id = 20
    owner = {}  # mcid -> element id

    def elem(role, parent, kids_mcids=None, kids_refs=None):
        nonlocal next_id
        i = next_id
        next_id += 1
        if kids_mcids is not None:
            objs[i] = b"<< /Type /StructElem /S /%s /P %d 0 R /Pg 3 0 R /K [%s] >>" % (
                role.encode(), parent, b" ".join(b"%d" % m for m in kids_mcids))
            for m in kids_mcids:
                owner[m] = i
        else:
            objs[i] = None
        return i

    doc = next_id
    next_id += 1
    kids = []
    for role, body in tree:
        if role != "Table":
            kids.append(elem(role, doc, body))
            continue
        table = next_id
        next_id += 1
        kids.append(table)
        trs = []
        for r, row in enumerate(body):
            tr = next_id
            next_id += 1
            trs.append(tr)
            cells = []
            for cell in row:
                td = next_id
                next_id += 1
                cells.append(td)
                p = elem("P", td, cell)
                objs[td] = b"<< /Type /StructElem /S /TD /P %d 0 R /K [%d 0 R] >>" % (tr, p)
            objs[tr] = b"<< /Type /StructElem /S /TR /P %d 0 R /K [%s] >>" % (
                table, b" ".join(b"%d 0 R" % c for c in cells))
        objs[table] = b"<< /Type /StructElem /S /Table /P %d 0 R /K [%s] >>" % (
            doc, b" ".join(b"%d 0 R" % t for t in trs))
    objs[doc] = b"<< /Type /StructElem /S /Document /P 6 0 R /K [%s] >>" % b" ".join(b"%d 0 R" % k for k in kids)
    parent_tree = next_id
    objs[parent_tree] = b"<< /Nums [0 [%s]] >>" % b" ".join(b"%d 0 R" % owner[m] for m in range(mcid))
    objs[6] = b"<< /Type /StructTreeRoot /K [%d 0 R] /ParentTree %d 0 R /ParentTreeNextKey 1 >>" % (doc, parent_tree)

    write_pdf(path, objs)

for tag, fonts in FONTS.items():
    make(os.path.join(HERE, "tagged_amendments_%s.pdf" % tag), fonts)
