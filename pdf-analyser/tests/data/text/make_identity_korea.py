#!/usr/bin/python3
"""Makes identity_korea.pdf: a page whose name is set in a composite font with
Identity-H codes, no ToUnicode map and no font program, so that only the
font's Adobe-Korea1 character collection tells its text (as dvipdfmx writes
Korean Hanja). Needs qpdf to write the cross-reference table.
usage: /usr/bin/python3 make_identity_korea.py"""
import os
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
content = (b"BT /F1 12 Tf 72 720 Td (Speaker:) Tj ET\n"
           b"BT /F2 12 Tf 130 720 Td <1aa41b501ed5> Tj ET\n"
           b"BT /F1 12 Tf 72 700 Td (Korea Institute for Advanced Study, July 2003.) Tj ET\n")
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
    b"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>",
    b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    b"<< /Type /Font /Subtype /Type0 /BaseFont /Batang /Encoding /Identity-H /DescendantFonts [7 0 R] >>",
    b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Batang "
    b"/CIDSystemInfo << /Registry (Adobe) /Ordering (Korea1) /Supplement 1 >> "
    b"/FontDescriptor 8 0 R /DW 1000 >>",
    b"<< /Type /FontDescriptor /FontName /Batang /Flags 6 /FontBBox [0 -154 1000 861] /ItalicAngle 0 "
    b"/Ascent 858 /Descent -142 /CapHeight 858 /StemV 86 >>",
]
pdf = b"%PDF-1.4\n"
for i, o in enumerate(objects, 1):
    pdf += b"%d 0 obj\n" % i + o + b"\nendobj\n"
pdf += b"trailer\n<< /Root 1 0 R /Size %d >>\n%%%%EOF\n" % (len(objects) + 1)
with tempfile.TemporaryDirectory() as work:
    raw = os.path.join(work, "raw.pdf")
    with open(raw, "wb") as f:
        f.write(pdf)
    subprocess.run(["qpdf", raw, os.path.join(HERE, "identity_korea.pdf")], check=False)
