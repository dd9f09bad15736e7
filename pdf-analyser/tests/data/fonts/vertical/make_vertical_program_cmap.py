#!/usr/bin/python3
"""A composite font with a default width alone (DW, no W) whose ToUnicode
map, one range, reads codes 1 to 80 as hiragana, while the program's own
cmap (a Latin subset of DejaVu Sans, dejavu_latin_subset.ttf, 319 code
points) reads the same glyphs as Latin letters and punctuation.

Page 1 sets it vertically (Identity-V), page 2 horizontally (Identity-H),
page 3 glyph by glyph alternating the two. Page 4 is the negative: a font
whose map reads five codes only, which yields to the program's cmap.

Run: /usr/bin/python3 make_vertical_program_cmap.py (writes
vertical_program_cmap.pdf here). The subset was made with
  pyftsubset DejaVuSans.ttf --unicodes=U+0020-017F --no-hinting \\
    --drop-tables+=GSUB,GPOS,GDEF,kern,FFTM --name-IDs='*'
"""
import os

import pikepdf

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = open(os.path.join(HERE, "dejavu_latin_subset.ttf"), "rb").read()

pdf = pikepdf.new()
program = pikepdf.Stream(pdf, PROGRAM)
program.Length1 = len(PROGRAM)
desc = pdf.make_indirect(pikepdf.Dictionary(
    Type=pikepdf.Name.FontDescriptor, FontName=pikepdf.Name("/VF"), Flags=4, FontBBox=[0, -200, 1000, 900],
    ItalicAngle=0, Ascent=900, Descent=-200, CapHeight=700, StemV=80, FontFile2=pdf.make_indirect(program)))
cid = pdf.make_indirect(pikepdf.Dictionary(
    Type=pikepdf.Name.Font, Subtype=pikepdf.Name.CIDFontType2, BaseFont=pikepdf.Name("/VF"),
    CIDSystemInfo=pikepdf.Dictionary(Registry="Adobe", Ordering="Identity", Supplement=0),
    FontDescriptor=desc, DW=1000, CIDToGIDMap=pikepdf.Name.Identity))


def tounicode(last):
    return pikepdf.Stream(pdf, (
        "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        f"1 beginbfrange <0001> <{last:04X}> <3042> endbfrange\n"
        "endcmap CMapName currentdict /CMap defineresource pop end end\n").encode())


def type0(encoding, last):
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/VF"),
        Encoding=pikepdf.Name(encoding), DescendantFonts=[cid], ToUnicode=pdf.make_indirect(tounicode(last))))


def hexes(codes):
    return "<" + "".join(f"{c:04X}" for c in codes) + ">"


fonts = pikepdf.Dictionary(V=type0("/Identity-V", 0x50), H=type0("/Identity-H", 0x50),
                           S=type0("/Identity-H", 0x05))
CODES = list(range(1, 21))  # あぃいぅうぇえぉおかがきぎくぐけげこごさ
vertical = "BT /V 16 Tf 400 760 Td " + hexes(CODES[:10]) + " Tj ET\nBT /V 16 Tf 370 760 Td " + hexes(CODES[10:]) + " Tj ET\n"
horizontal = "BT /H 16 Tf 72 700 Td " + hexes(CODES[:10]) + " Tj ET\nBT /H 16 Tf 72 670 Td " + hexes(CODES[10:]) + " Tj ET\n"
alternating = "BT 72 700 Td\n"
for i, c in enumerate(CODES[:10]):
    alternating += ("/V" if i % 2 == 0 else "/H") + " 16 Tf " + hexes([c]) + " Tj " + ("0 -16 Td " if i % 2 == 0 else "16 16 Td ") + "\n"
alternating += "ET\n"
sparse = "BT /S 16 Tf 72 700 Td " + hexes(CODES[:10]) + " Tj ET\n"
for content in (vertical, horizontal, alternating, sparse):
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 595, 842],
                              Resources=pikepdf.Dictionary(Font=fonts),
                              Contents=pikepdf.Stream(pdf, content.encode()))
    pdf.pages.append(pikepdf.Page(page))
pdf.save(os.path.join(HERE, "vertical_program_cmap.pdf"), compress_streams=True, static_id=True)
