#!/usr/bin/env python3
"""Prints a Markdown source the way the LibreOffice fixtures are made (pandoc's
DOCX through Writer), once in each of two faces set on every run and style:
OUT_dejavu_serif.pdf and OUT_noto_sans.pdf. Needs pandoc and soffice.

usage: make_docx_face_prints.py SOURCE.md OUT [PANDOC-ARG ...]"""
import os, re, shutil, subprocess, sys, tempfile, zipfile

src, out, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
tmp = tempfile.mkdtemp()
try:
    plain = os.path.join(tmp, "plain.docx")
    subprocess.run(["pandoc", "-f", "gfm", "-t", "docx", *extra, "-o", plain, src], check=True)
    for face in ("DejaVu Serif", "Noto Sans"):
        name = f"{out}_{face.lower().replace(' ', '_')}"
        docx = os.path.join(tmp, os.path.basename(name) + ".docx")
        fonts = f'<w:rFonts w:ascii="{face}" w:hAnsi="{face}" w:cs="{face}"/>'
        with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(docx, "w", zipfile.ZIP_DEFLATED) as zout:
            for item in zin.infolist():
                data = zin.read(item.filename)
                if item.filename in ("word/styles.xml", "word/document.xml"):
                    text = re.sub(r"<w:rFonts[^/]*/>", fonts, data.decode())
                    data = text.encode()
                zout.writestr(item, data)
        subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", tmp, docx],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copyfile(docx[:-5] + ".pdf", name + ".pdf")
finally:
    shutil.rmtree(tmp)
