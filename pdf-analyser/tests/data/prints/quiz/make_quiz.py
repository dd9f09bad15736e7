# Prints each Markdown source beside this script through LibreOffice
# Writer, as pandoc's DOCX, in pandoc's default styles and with the text
# styles set in DejaVu Sans and in Noto Sans (code keeps its face; the
# default styles print in Noto Serif here):
# NAME.libreoffice{,-dejavu,-sans}.pdf. Sources named in REPORTS are
# printed with --number-sections, those ending in _rtl with dir=rtl. Names
# given on the command line print only those sources. Run with
# /usr/bin/python3 (python-docx); needs pandoc and soffice.
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import docx

HERE = os.path.dirname(os.path.abspath(__file__))
FACES = {"": None, "-dejavu": "DejaVu Sans", "-sans": "Noto Sans"}
REPORTS = {"quiz_report", "tables", "heads", "headings", "versions"}


def is_code_style(name):
    return name in ("Source Code", "Verbatim Char") or name.endswith("Tok")


def main():
    for src in sorted(glob.glob(os.path.join(HERE, "*.md"))):
        name = os.path.splitext(os.path.basename(src))[0]
        if name == "ORIGIN" or (sys.argv[1:] and name not in sys.argv[1:]):
            continue
        with tempfile.TemporaryDirectory() as tmp:
            plain = os.path.join(tmp, f"{name}.docx")
            cmd = ["pandoc", "-f", "gfm", "-t", "docx", src, "-o", plain]
            if name in REPORTS:
                cmd.append("--number-sections")
            if name.endswith("_rtl"):
                cmd += ["-M", "dir=rtl"]
            subprocess.run(cmd, check=True)
            for suffix, face in FACES.items():
                path = plain
                if face:
                    path = os.path.join(tmp, suffix.strip("-"), f"{name}.docx")
                    os.makedirs(os.path.dirname(path))
                    d = docx.Document(plain)
                    for style in d.styles:
                        if getattr(style, "font", None) is not None and not is_code_style(style.name):
                            style.font.name = face
                    d.save(path)
                out = os.path.join(tmp, "out" + suffix)
                subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                                "--convert-to", "pdf", "--outdir", out, path], check=True, capture_output=True)
                shutil.move(os.path.join(out, f"{name}.pdf"), os.path.join(HERE, f"{name}.libreoffice{suffix}.pdf"))


if __name__ == "__main__":
    main()
