# Prints changelog.md as a numbered report: pandoc's DOCX with
# --number-sections through LibreOffice Writer, in pandoc's default styles
# and with the text styles set in DejaVu Sans and in Noto Serif. Run with
# /usr/bin/python3 (python-docx); needs pandoc and soffice.
import os
import shutil
import subprocess
import tempfile

import docx

HERE = os.path.dirname(os.path.abspath(__file__))
FACES = {"": None, "-dejavu": "DejaVu Sans", "-noto": "Noto Serif"}


def main():
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "changelog.docx")
        subprocess.run(["pandoc", "-f", "gfm", "-t", "docx", "--number-sections",
                        os.path.join(HERE, "changelog.md"), "-o", plain], check=True)
        for suffix, face in FACES.items():
            path = plain
            if face:
                path = os.path.join(tmp, suffix.strip("-"), "changelog.docx")
                os.makedirs(os.path.dirname(path))
                d = docx.Document(plain)
                for style in d.styles:
                    if getattr(style, "font", None) is not None:
                        style.font.name = face
                d.save(path)
            out = os.path.join(tmp, "out" + suffix)
            subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                            "--convert-to", "pdf", "--outdir", out, path], check=True, capture_output=True)
            shutil.move(os.path.join(out, "changelog.pdf"),
                        os.path.join(HERE, f"changelog.libreoffice-report{suffix}.pdf"))


if __name__ == "__main__":
    main()
