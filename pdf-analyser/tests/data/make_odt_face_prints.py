#!/usr/bin/env python3
"""Prints a Markdown source through pandoc's ODT and LibreOffice Writer, in
Writer's default face and then in two faces set on every text style:
OUT.pdf, OUT_dejavu_serif.pdf and OUT_noto_sans.pdf. pandoc's ODT draws no
rules: its tables are set from the text alone. Needs pandoc and soffice.

usage: make_odt_face_prints.py SOURCE.md OUT"""
import os, re, shutil, subprocess, sys, tempfile, zipfile

src, out = sys.argv[1], sys.argv[2]
tmp = tempfile.mkdtemp()
try:
    plain = os.path.join(tmp, "plain.odt")
    subprocess.run(["pandoc", "-f", "gfm", "-t", "odt", "-o", plain, src], check=True)
    for face in (None, "DejaVu Serif", "Noto Sans"):
        name = out if face is None else f"{out}_{face.lower().replace(' ', '_')}"
        odt = os.path.join(tmp, os.path.basename(name) + ".odt")
        decl = f'<style:font-face style:name="{face}" svg:font-family="&apos;{face}&apos;"/>'
        with zipfile.ZipFile(plain) as zin, zipfile.ZipFile(odt, "w") as zout:
            for item in zin.infolist():
                data = zin.read(item.filename)
                if face and item.filename == "styles.xml":
                    text = data.decode()
                    # The text faces only: code keeps its monospace face.
                    text = re.sub(r'style:font-name="(Times New Roman|Arial)"', f'style:font-name="{face}"', text)
                    text = text.replace("<office:font-face-decls>", "<office:font-face-decls>" + decl, 1)
                    data = text.encode()
                zout.writestr(item, data, zipfile.ZIP_STORED if item.filename == "mimetype" else zipfile.ZIP_DEFLATED)
        subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", tmp, odt],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copyfile(odt[:-4] + ".pdf", name + ".pdf")
finally:
    shutil.rmtree(tmp)
