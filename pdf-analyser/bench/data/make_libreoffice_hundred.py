#!/usr/bin/python3
"""Writes a 100-page document in ten DejaVu faces as flat ODF and has
LibreOffice turn it into a PDF: python3 make_libreoffice_hundred.py OUT.pdf"""
import os
import shutil
import subprocess
import sys
import tempfile

FACES = [
    ("Sans", "DejaVu Sans", "normal", "normal"),
    ("SansBold", "DejaVu Sans", "bold", "normal"),
    ("SansOblique", "DejaVu Sans", "normal", "italic"),
    ("SansBoldOblique", "DejaVu Sans", "bold", "italic"),
    ("Serif", "DejaVu Serif", "normal", "normal"),
    ("SerifBold", "DejaVu Serif", "bold", "normal"),
    ("SerifItalic", "DejaVu Serif", "normal", "italic"),
    ("SerifBoldItalic", "DejaVu Serif", "bold", "italic"),
    ("Mono", "DejaVu Sans Mono", "normal", "normal"),
    ("MonoBold", "DejaVu Sans Mono", "bold", "normal"),
]
WORDS = ("the analyser reads every glyph of a page and turns the codes of shown strings into text "
         "through the font maps café naïve façade déjà vu 1234567890 équipe Øresund").split()


def styles():
    out = []
    for name, family, weight, style in FACES:
        out.append(f'<style:style style:name="{name}" style:family="text"><style:text-properties '
                   f'style:font-name="{family}" fo:font-family="\'{family}\'" fo:font-weight="{weight}" '
                   f'fo:font-style="{style}" fo:font-size="10pt"/></style:style>')
    out.append('<style:style style:name="Break" style:family="paragraph">'
               '<style:paragraph-properties fo:break-before="page"/></style:style>')
    return "".join(out)


def body():
    out = []
    for page in range(100):
        for para in range(12):
            spans = []
            for k in range(len(FACES)):
                face = FACES[(page + para + k) % len(FACES)][0]
                text = " ".join(WORDS[(page * 7 + para * 3 + k + j) % len(WORDS)] for j in range(4))
                spans.append(f'<text:span text:style-name="{face}">{text} </text:span>')
            style = ' text:style-name="Break"' if para == 0 and page > 0 else ""
            out.append(f"<text:p{style}>Page {page + 1}. {''.join(spans)}</text:p>")
    return "".join(out)


def main():
    target = os.path.abspath(sys.argv[1])
    doc = ('<?xml version="1.0" encoding="UTF-8"?>'
           '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
           'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" '
           'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">'
           f'<office:automatic-styles>{styles()}</office:automatic-styles>'
           f'<office:body><office:text>{body()}</office:text></office:body></office:document>')
    tmp = tempfile.mkdtemp()
    try:
        src = os.path.join(tmp, "hundred.fodt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(doc)
        subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                        "--convert-to", "pdf", "--outdir", tmp, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.move(os.path.join(tmp, "hundred.pdf"), target)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


main()
