#!/usr/bin/python3
"""Writes mixed_font_subset.pdf and mixed_font_subset_latin1.pdf: ten
Helvetica lines and one line in an embedded TrueType subset of DejaVu Sans
whose only cmap is a Macintosh (1,0) table mapping codes from "!" on (from
0xC0 on in the second file, where they read as Latin-1 letters) to glyphs in
the order the line first uses them, with no glyph names and no ToUnicode:
that line's codes carry no meaning. Needs fontTools and DejaVu Sans
(fonts-dejavu-core)."""
import io, os, zlib
from fontTools.ttLib import TTFont, newTable
from fontTools.subset import Subsetter, Options
from fontTools.ttLib.tables._c_m_a_p import cmap_format_0

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
ODD = "Quarterly freight totals by region"

def write(FIRST, NAME):
    font = TTFont(SRC)
    best = font.getBestCmap()
    order = []
    for ch in ODD:
        g = best[ord(ch)]
        if g not in order:
            order.append(g)
    opts = Options()
    opts.glyph_names = False
    opts.notdef_outline = True
    opts.name_IDs = []
    opts.layout_features = []
    sub = Subsetter(opts)
    sub.populate(glyphs=order)
    sub.subset(font)
    # One Macintosh table, codes in first-use order; glyph names dropped.
    table = cmap_format_0(0)
    table.platformID, table.platEncID, table.language = 1, 0, 0
    table.cmap = {FIRST + i: g for i, g in enumerate(order)}
    cmap = newTable("cmap")
    cmap.tableVersion = 0
    cmap.tables = [table]
    font["cmap"] = cmap
    font["post"].formatType = 3.0
    buf = io.BytesIO()
    font.save(buf)
    program = buf.getvalue()
    upem = font["head"].unitsPerEm
    hmtx = font["hmtx"]
    widths = [round(hmtx[g][0] * 1000 / upem) for g in order]
    codes = bytes(order.index(best[ord(ch)]) + FIRST for ch in ODD)

    LINES = [
        "The harbour office opens at seven in the morning on weekdays.",
        "Boats that arrive after dark are moored at the outer pier.",
        "Every cargo is weighed twice before it leaves the quay.",
        "The tide tables for the coming month hang beside the door.",
        "Pilots are booked a day ahead through the harbour master.",
        "Fuel is sold at the western jetty until six in the evening.",
        "Fishing boats unload their catch at the market steps.",
        "The crane on the north quay lifts up to forty tonnes.",
        "Storm warnings are posted on the board outside the office.",
        "Visitors sign the book at the gate before walking the pier.",
    ]

    def esc(s):
        return s.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")

    content = b""
    y = 720
    for line in LINES:
        content += b"BT /F1 11 Tf 72 %d Td (%s) Tj ET\n" % (y, esc(line.encode("latin-1")))
        y -= 18
    content += b"BT /F2 11 Tf 72 %d Td (%s) Tj ET\n" % (y, esc(codes))

    objs = []
    objs.append(b"<< /Type /Catalog /Pages 2 0 R >>")
    objs.append(b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
    objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                b"/Resources << /Font << /F1 5 0 R /F2 6 0 R >> >> >>")
    z = zlib.compress(content)
    objs.append(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(z) + z + b"\nendstream")
    objs.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>")
    objs.append(b"<< /Type /Font /Subtype /TrueType /BaseFont /QRSTUV+DejaVuSans /FirstChar %d /LastChar %d "
                b"/Widths [%s] /FontDescriptor 7 0 R >>" % (FIRST, FIRST + len(order) - 1, " ".join(map(str, widths)).encode()))
    objs.append(b"<< /Type /FontDescriptor /FontName /QRSTUV+DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232] "
                b"/ItalicAngle 0 /Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 8 0 R >>")
    zp = zlib.compress(program)
    objs.append(b"<< /Length %d /Length1 %d /Filter /FlateDecode >>\nstream\n" % (len(zp), len(program)) + zp +
                b"\nendstream")

    out = b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    for i, body in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    with open(os.path.join(HERE, NAME), "wb") as f:
        f.write(out)


write(0x21, "mixed_font_subset.pdf")
write(0xC0, "mixed_font_subset_latin1.pdf")
