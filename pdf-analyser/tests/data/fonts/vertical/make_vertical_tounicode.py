#!/usr/bin/python3
"""A composite font embedded for vertical writing (Identity-V) with a
complete ToUnicode map to kana, whose program's own cmap reads the same
glyphs as Latin letters (as a subset or remapped program does). Page 1 sets
two columns of it vertically; page 2 sets the same codes backwards, glyph by
glyph alternating the vertical font and a horizontal one (Identity-H) over
the same program.

Run: /usr/bin/python3 make_vertical_tounicode.py (writes
vertical_tounicode.pdf here; the program is ../mac_cmap.ttf)
"""
import os

import pikepdf

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "..", "mac_cmap.ttf")
# Glyph ids of the Macintosh order ("A" to "J" in the program's cmap) and
# the kana their ToUnicode gives.
GIDS = list(range(36, 42))
KANA = "やまのうえに"


def tounicode():
    lines = ["/CIDInit /ProcSet findresource begin 12 dict begin begincmap",
             "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def",
             "/CMapName /Adobe-Identity-UCS def /CMapType 2 def",
             "1 begincodespacerange <0000> <FFFF> endcodespacerange",
             f"{len(GIDS)} beginbfchar"]
    for g, k in zip(GIDS, KANA):
        lines.append(f"<{g:04X}> <{ord(k):04X}>")
    lines += ["endbfchar", "endcmap CMapName currentdict /CMap defineresource pop end end"]
    return "\n".join(lines).encode()


pdf = pikepdf.new()
program = pikepdf.Stream(pdf, open(PROGRAM, "rb").read())
program.Length1 = len(open(PROGRAM, "rb").read())
desc = pdf.make_indirect(pikepdf.Dictionary(
    Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/ABCDEF+KanaSubset"), Flags=4,
    FontBBox=[0, -200, 1000, 800], ItalicAngle=0, Ascent=800, Descent=-200, CapHeight=700, StemV=80,
    FontFile2=pdf.make_indirect(program)))
cid = pdf.make_indirect(pikepdf.Dictionary(
    Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/ABCDEF+KanaSubset"),
    CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
    FontDescriptor=desc, DW=1000, W=[GIDS[0], [1000] * len(GIDS)], CIDToGIDMap=pikepdf.Name.Identity))
tu = pdf.make_indirect(pikepdf.Stream(pdf, tounicode()))


def type0(encoding):
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/ABCDEF+KanaSubset"),
        Encoding=pikepdf.Name(encoding), DescendantFonts=[cid], ToUnicode=tu))


vertical, horizontal = type0("/Identity-V"), type0("/Identity-H")


def hexes(gids):
    return "<" + "".join(f"{g:04X}" for g in gids) + ">"


col1 = "BT /V 20 Tf 400 760 Td " + hexes(GIDS[:3]) + " Tj ET\n"
col2 = "BT /V 20 Tf 370 760 Td " + hexes(GIDS[3:]) + " Tj ET\n"
line = "BT 72 700 Td\n"
for i, g in enumerate(reversed(GIDS)):
    line += ("/V" if i % 2 == 0 else "/H") + " 20 Tf " + hexes([g]) + " Tj " + ("0 -20 Td " if i % 2 == 0 else "20 20 Td ") + "\n"
line += "ET\n"
fonts = pikepdf.Dictionary(V=vertical, H=horizontal)
for content in (col1 + col2, line):
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 595, 842],
                              Resources=pikepdf.Dictionary(Font=fonts),
                              Contents=pikepdf.Stream(pdf, content.encode()))
    pdf.pages.append(pikepdf.Page(page))
pdf.save(os.path.join(HERE, "vertical_tounicode.pdf"), compress_streams=True, static_id=True)
