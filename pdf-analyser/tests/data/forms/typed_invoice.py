#!/usr/bin/env python3
"""Writes typed_invoice.pdf: an invoice page whose sender and "TO:" address
were typed onto it as free-text annotations with appearance streams, as
Acrobat's Add Text and typewriter tools save them; one more annotation is
hidden and one is not for viewing, and neither may be read."""
import sys
import zlib


def stream(entries, data, compress=True):
    raw = data.encode("latin-1")
    if compress:
        raw = zlib.compress(raw)
        entries += " /Filter /FlateDecode"
    return b"<< " + entries.encode() + b" /Length %d >>\nstream\n" % len(raw) + raw + b"\nendstream"


def typed(lines, size=10):
    body = "/Tx BMC q BT 0 g /Helv %d Tf 1 0 0 1 2 %d Tm %d TL " % (size, 4 + (len(lines) - 1) * (size + 2), size + 2)
    body += " ".join("(%s) Tj T*" % line for line in lines)
    return body + " ET Q EMC"


page_text = """BT /F1 20 Tf 60 780 Td (INVOICE) Tj ET
BT /F1 10 Tf 60 700 Td (TO:) Tj ET
BT /F1 10 Tf 60 560 Td 14 TL (Description) Tj 300 0 Td (Amount) Tj ET
BT /F1 10 Tf 60 540 Td (Harbour survey, two days) Tj 300 0 Td (1,240.00) Tj ET
BT /F1 10 Tf 60 520 Td (Tide gauge calibration) Tj 300 0 Td (380.00) Tj ET
BT /F1 10 Tf 60 490 Td (Total due) Tj 300 0 Td (1,620.00) Tj ET"""

annotations = [
    # (rect, lines, flags)
    ((360, 760, 540, 800), ["Skerry Marine Surveys Ltd", "14 Shore Street, Leith"], 4),
    ((100, 650, 300, 712), ["Port Authority of Leith", "Albert Dock Road", "Edinburgh EH6 7DN"], 4),
    ((360, 600, 540, 620), ["Draft, not sent"], 4 | 2),
    ((360, 640, 540, 660), ["Reviewer note"], 4 | 32),
]

objects = []
objects.append(b"<< /Type /Catalog /Pages 2 0 R >>")
objects.append(b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
first_annot = 7
annot_refs = " ".join("%d 0 R" % (first_annot + 2 * i) for i in range(len(annotations)))
objects.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
                "/Resources << /Font << /F1 5 0 R >> >> /Annots [%s] >>" % annot_refs).encode())
objects.append(stream("", page_text))
objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
objects.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
for i, (rect, lines, flags) in enumerate(annotations):
    x0, y0, x1, y1 = rect
    ap = first_annot + 2 * i + 1
    objects.append(("<< /Type /Annot /Subtype /FreeText /Rect [%d %d %d %d] /F %d /IT /FreeTextTypewriter "
                    "/DA (0 g /Helv 10 Tf) /Contents (%s) /AP << /N %d 0 R >> /P 3 0 R >>"
                    % (x0, y0, x1, y1, flags, "\\r".join(lines), ap)).encode())
    objects.append(stream("/Type /XObject /Subtype /Form /BBox [0 0 %d %d] /Resources << /Font << /Helv 6 0 R >> >>"
                          % (x1 - x0, y1 - y0), typed(lines)))

out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
offsets = []
for n, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % n + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for off in offsets:
    out += b"%010d 00000 n \n" % off
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
with open(sys.argv[1], "wb") as f:
    f.write(out)
