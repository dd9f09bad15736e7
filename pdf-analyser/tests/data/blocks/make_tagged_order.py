#!/usr/bin/python3
# A tagged table written by hand whose structure tree lists each row's last
# cell ("Status") second, the way an Excel 2013 report's tree does for about
# half its rows; the page draws it in the last column. Run: /usr/bin/python3 make_tagged_order.py
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from hand_pdf import write_pdf  # noqa: E402

rows = [("Date", "Vessel", "Berth", "Status"),
        ("03/01/2026", "Nordic Tern", "4", "Arrived"),
        ("03/02/2026", "Baltic Star", "7", "Departed"),
        ("03/04/2026", "Marie Curie", "2", "Delayed"),
        ("03/05/2026", "Saga Wind", "9", "Arrived")]
xs = (72, 170, 300, 380)
content = []
mcid = 0
elems = []  # (row index, [(col, mcid)])
for r, row in enumerate(rows):
    y = 740 - 18 * r
    font = "/F2" if r == 0 else "/F1"
    cells = []
    for c, text in enumerate(row):
        content.append("/TD <</MCID %d>> BDC BT %s 10 Tf %d %d Td (%s) Tj ET EMC" % (mcid, font, xs[c], y, text))
        cells.append((c, mcid))
        mcid += 1
    # Odd rows list the last cell second in the tree.
    if r % 2 == 1:
        cells = [cells[0], cells[3], cells[1], cells[2]]
    elems.append((r, cells))
stream = "\n".join(content).encode("latin-1")

objs = {}
objs[1] = b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R /MarkInfo << /Marked true >> >>"
objs[2] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
objs[3] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /StructParents 0 "
           b"/Resources << /Font << /F1 5 0 R /F2 7 0 R >> >> >>")
objs[4] = b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream"
objs[5] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
objs[7] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"
next_id = 8
table_id = next_id
next_id += 1
tr_ids = []
td_refs = {}  # mcid -> TD object id
for r, cells in elems:
    tr = next_id
    next_id += 1
    tr_ids.append(tr)
    tds = []
    for c, m in cells:
        td = next_id
        next_id += 1
        tag = "TH" if r == 0 else "TD"
        objs[td] = b"<< /Type /StructElem /S /%s /P %d 0 R /Pg 3 0 R /K %d >>" % (tag.encode(), tr, m)
        td_refs[m] = td
        tds.append(td)
    objs[tr] = b"<< /Type /StructElem /S /TR /P %d 0 R /K [%s] >>" % (
        table_id, b" ".join(b"%d 0 R" % t for t in tds))
objs[table_id] = b"<< /Type /StructElem /S /Table /P 6 0 R /K [%s] >>" % b" ".join(b"%d 0 R" % t for t in tr_ids)
parent_tree = next_id
next_id += 1
objs[parent_tree] = b"<< /Nums [0 [%s]] >>" % b" ".join(b"%d 0 R" % td_refs[m] for m in range(mcid))
objs[6] = b"<< /Type /StructTreeRoot /K [%d 0 R] /ParentTree %d 0 R /ParentTreeNextKey 1 >>" % (table_id, parent_tree)

write_pdf(os.path.join(HERE, "tagged_cells_out_of_order.pdf"), objs)
