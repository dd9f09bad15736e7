#!/usr/bin/python3
"""Makes ligature_spaces.pdf, next to this script: justified German lines
set as Acrobat Distiller sets a line that breaks a word's string after an
fi or fl ligature (one code each, read through the font's ToUnicode map):
the string ends at the ligature, the next starts a little left of its end
with a space drawn back over it, and its text goes on where the ligature
ends ("Erfi" + " nder", "Verzweifl" + " ung:"). A word space after a
ligature, drawn where the ligature ends, and the plain word spaces stay.
Needs python3-pikepdf and python3-reportlab: /usr/bin/python3 make_ligature_spaces.py
"""
import os

import pikepdf
from reportlab.pdfbase.pdfmetrics import getFont

HERE = os.path.dirname(os.path.abspath(__file__))
FI, FL = 0x93, 0x94
helvetica = getFont("Helvetica")


def width(code):
    if code in (FI, FL):
        return 500
    return int(round(helvetica.stringWidth(chr(code), 1000)))


def advance(text, tw):
    return sum(width(c) / 1000 + (tw if c == 32 else 0) for c in text)


def line(first, second, tw, kern):
    """The second string starts back over the ligature that ends the first:
    its space (a string of its own when a kern follows it, else the first
    code of its text) brings its text to the ligature's end."""
    if kern is None:  # a word gap after the ligature: the space starts where it ends
        start, kern = advance(first, tw), 0
    else:
        start = advance(first, tw) - (width(32) / 1000 + tw) - kern
    rest = "( ) %g (%s)" % (-kern * 1000, second.decode("latin-1")) if kern else "( %s)" % second.decode("latin-1")
    return ["%g Tw" % tw, "[(%s)] TJ" % first.decode("latin-1"), "%.4f 0 Td" % start, "[%s] TJ" % rest,
            "%.4f -1.4 Td" % -start]


def main():
    pdf = pikepdf.new()
    font = pikepdf.Dictionary(
        Type=pikepdf.Name.Font, Subtype=pikepdf.Name.Type1, BaseFont=pikepdf.Name.Helvetica,
        Encoding=pikepdf.Dictionary(Type=pikepdf.Name.Encoding, BaseEncoding=pikepdf.Name.WinAnsiEncoding,
                                    Differences=[FI, pikepdf.Name.fi, pikepdf.Name.fl]),
        FirstChar=32, LastChar=255, Widths=[width(c) for c in range(32, 256)])
    cmap = ("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
            "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
            "/CMapName /Lig def /CMapType 2 def\n1 begincodespacerange <20> <ff> endcodespacerange\n"
            "2 beginbfrange\n<20> <7e> <0020>\n<93> <94> <FB01>\nendbfrange\n"
            "endcmap CMapName currentdict /CMap defineresource pop end end\n")
    font.ToUnicode = pdf.make_stream(cmap.encode())
    lines = [
        ([b"Dem amerikanischen Er\x93", b"nder und Vision\xe4r geht es darum,"], 0.02, 0.07),
        ([b"bringen die Forscher schier zur Verzwei\x94", b"ung: Kein Mensch"], 0.05, 0),
        ([b"ein hochansteckendes In\x94", b"uenzavirus, die n\xe4chste Welle"], -0.01, -0.02),
        ([b"Dass er recht hat, bezwei\x94", b"e ich. Aber wenn auch nur"], 0.03, 0),
        ([b"Es fragt der Pro\x93", b"und der Laie nach dem Grund."], 0, None),
    ]
    content = ["BT /F1 1 Tf 11 0 0 11 72 760 Tm 14 TL"]
    for (first, second), tw, kern in lines:
        content += line(first, second, tw, kern)
    content += ["0 Tw [(Eine Zeile ohne Ligaturen und mit Wortabst\xe4nden.)] TJ", "ET"]
    stream = "\n".join(content).encode("latin-1")
    page = pikepdf.Dictionary(Type=pikepdf.Name.Page, MediaBox=[0, 0, 595, 842],
                              Resources=pikepdf.Dictionary(Font=pikepdf.Dictionary(F1=font)),
                              Contents=pdf.make_stream(stream))
    pdf.pages.append(pikepdf.Page(page))
    pdf.save(os.path.join(HERE, "ligature_spaces.pdf"), static_id=True)


if __name__ == "__main__":
    main()
