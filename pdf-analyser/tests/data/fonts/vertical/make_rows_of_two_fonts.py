#!/usr/bin/python3
"""Rows set glyph by glyph in two fonts over one program: each glyph of an
Identity-H font is followed on the same baseline by a lone glyph of the same
font embedded for Identity-V, whose position stands just past it (as the
vertical glyph hangs centred on it). The ToUnicode map reads codes 1 to 80
as hiragana, so each row reads あぃいぅ... in order. Page 1 sets three rows
of 6-point glyphs 3 points apart and rows 4 points apart, as a generator of
test files did; page 2 sets 16-point glyphs side by side on rows 24 points
apart.

Run: /usr/bin/python3 make_rows_of_two_fonts.py (writes rows_of_two_fonts.pdf
here; the program is dejavu_latin_subset.ttf, see make_vertical_program_cmap.py)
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
tounicode = pdf.make_indirect(pikepdf.Stream(pdf, (
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "1 beginbfrange <0001> <0050> <3042> endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n").encode()))


def type0(encoding):
    return pdf.make_indirect(pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type0, BaseFont=pikepdf.Name("/VF"),
        Encoding=pikepdf.Name(encoding), DescendantFonts=[cid], ToUnicode=tounicode))


fonts = pikepdf.Dictionary(V=type0("/Identity-V"), H=type0("/Identity-H"))


def rows(size, step, origin_shift, pitch, count, glyphs):
    out = ""
    for r in range(count):
        y = 780 - r * pitch
        for k in range(glyphs):
            code = 1 + (r * glyphs + k) % 0x50
            x = 20 + k * step + (origin_shift if k % 2 else 0)
            out += f"BT /{'V' if k % 2 else 'H'} {size} Tf {x} {y} Td <{code:04X}> Tj ET\n"
    return out


for content in (rows(6, 3, 0, 4, 3, 20), rows(16, 16, 8, 24, 3, 10)):
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 612, 792],
                              Resources=pikepdf.Dictionary(Font=fonts),
                              Contents=pikepdf.Stream(pdf, content.encode()))
    pdf.pages.append(pikepdf.Page(page))
pdf.save(os.path.join(HERE, "rows_of_two_fonts.pdf"), compress_streams=True, static_id=True)
