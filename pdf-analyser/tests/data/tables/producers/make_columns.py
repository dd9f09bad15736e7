#!/usr/bin/python3
"""Rebuilds the column fixtures: a two-column paper printed by Chromium from
HTML with CSS columns, the same paper as hand-written PostScript through
Ghostscript's ps2pdf, and a three-column newsletter as hand-placed
PostScript. Every paragraph starts with its marker (P01, P02, ...) in
reading order. Needs chromium and ghostscript; the tests do not.

Usage: make_columns.py OUT_DIR
"""
import os
import subprocess
import sys
import tempfile

WORDS = ("the pump station keeps the basin dry while the tide is high and the "
         "operators watch the level sensors, the sluice gates and the weather "
         "reports; every storm season they test the diesel sets, grease the "
         "bearings and clean the float switches before the first alarm").split()


def paragraph(n, length):
    words = [WORDS[(n * 7 + k) % len(WORDS)] for k in range(length)]
    text = " ".join(words)
    return f"P{n:02d} " + text[0].upper() + text[1:] + "."


PARAS = [paragraph(n, 60 + (n * 13) % 40) for n in range(1, 13)]


def chromium_paper(work, out):
    body = "".join(f"<p>{p}</p>" for p in PARAS)
    html = f"""<!doctype html><html><head><meta charset="utf-8"><style>
@page {{ size: A4; margin: 18mm; }}
body {{ font-family: serif; font-size: 10pt; }}
h1 {{ text-align: center; font-size: 16pt; }}
.cols {{ column-count: 2; column-gap: 8mm; text-align: justify; }}
p {{ margin: 0 0 6pt 0; }}
</style></head><body><h1>Tidal Pumping Notes</h1><div class="cols">{body}</div></body></html>"""
    src = os.path.join(work, "paper.html")
    with open(src, "w") as f:
        f.write(html)
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                    f"--print-to-pdf={out}", src], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def ps_string(s):
    return "(" + s.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def wrap(text, width_chars):
    lines, line = [], ""
    for w in text.split():
        if line and len(line) + 1 + len(w) > width_chars:
            lines.append(line)
            line = w
        else:
            line = (line + " " + w).strip()
    lines.append(line)
    return lines


def postscript(paras, columns, width_chars, lefts, top, bottom, leading, title):
    out = ["%!PS-Adobe-3.0", "%%BoundingBox: 0 0 595 842", "/Times-Bold findfont 16 scalefont setfont",
           f"200 {top + 30} moveto {ps_string(title)} show", "/Times-Roman findfont 10 scalefont setfont"]
    col, y = 0, top
    for p in paras:
        for line in wrap(p, width_chars):
            if y < bottom:
                col += 1
                y = top
                if col >= columns:
                    raise SystemExit("text does not fit")
            out.append(f"{lefts[col]} {y} moveto {ps_string(line)} show")
            y -= leading
        y -= leading / 2
    out.append("showpage")
    return "\n".join(out) + "\n"


def ps_pdf(work, out, ps):
    src = os.path.join(work, "in.ps")
    with open(src, "w") as f:
        f.write(ps)
    subprocess.run(["ps2pdf", src, out], check=True)


def main():
    outdir = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        chromium_paper(work, os.path.join(outdir, "chromium_two_columns.pdf"))
        ps_pdf(work, os.path.join(outdir, "ps2pdf_two_columns.pdf"),
               postscript(PARAS[:8], 2, 52, [56, 310], 740, 60, 12, "Tidal Pumping Notes"))
        ps_pdf(work, os.path.join(outdir, "ps2pdf_three_columns.pdf"),
               postscript(PARAS[:9], 3, 34, [40, 222, 404], 740, 60, 11, "Harbour Newsletter"))


if __name__ == "__main__":
    main()
