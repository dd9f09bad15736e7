#!/usr/bin/python3
"""Remakes the fixtures of other producers' structure: a python-docx title
wrapped over three lines, exported by Writer; two <pre> blocks with a
paragraph between printed by headless Chromium and by wkhtmltopdf; code
with aligned trailing comments printed by wkhtmltopdf and by enscript; groff
-ms numbered headings; man pages of this machine through groff's PDF driver
(ls(1), the first three pages of grep(1), page 5 of tar(1), pages 13-15 of
git(1), page 21 of find(1)) and through PostScript and ps2pdf (ls(1), pages 1
and 8 of man(1), page 3 of xargs(1)); and a font specimen page, glyph grids
under headings, drawn with python3-cairo.

Run: /usr/bin/python3 make_producers.py [NAME.pdf ...] (needs soffice,
python3-docx, chromium, wkhtmltopdf, enscript, groff, man-db, ghostscript,
qpdf and python3-cairo); with names, only those fixtures are made."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
QUIET = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}


def wrapped_title(tmp):
    import docx
    from docx.shared import Pt
    d = docx.Document()
    d.add_heading("A Practical Guide to Moving a Whole Household from One City to Another", 0)
    d.add_paragraph("This guide collects what we learnt over three moves, in the order in which "
                    "the work falls due, and names the few things that are easy to forget.")
    d.add_heading("Before the Move", 1)
    d.add_paragraph("Book the van early, since the last days of a month are the first to go. "
                    "Ask two friends to help with the heavy furniture, and tell them the time "
                    "the van arrives, so that nobody waits in the street with a sofa.")
    d.add_paragraph("Pack one room at a time and label every box with the room it goes to in the "
                    "new home, not the room it came from.")
    d.add_heading("On the Day", 1)
    d.add_paragraph("Keep a box of tools, tea and the kettle in the car, not in the van. Read the "
                    "meters in both homes and take a photograph of each one before you leave.")
    for s in d.styles:
        if s.name == "Title":
            s.font.size = Pt(26)
    src = os.path.join(tmp, "wrapped_title.docx")
    d.save(src)
    subprocess.run(["soffice", f"-env:UserInstallation=file://{tmp}/profile", "--headless",
                    "--convert-to", "pdf", "--outdir", tmp, src], check=True, **QUIET)
    shutil.copy(os.path.join(tmp, "wrapped_title.pdf"), os.path.join(HERE, "lo_wrapped_title.pdf"))


PRE_HTML = '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Mock agents</title>
<style>body { font-family: sans-serif; margin: 2em; }
pre { background: #f4f4f4; padding: 0.8em; }</style></head><body>
<h1>Testing with a mock agent</h1>
<p>Create the agent once, before the first request is sent:</p>
<pre>const x = 1
const mockAgent = new MockAgent()   # first value
setGlobalDispatcher(mockAgent)      # every request</pre>
<p>Then tell it which calls to expect and what each one answers.</p>
<pre>const pool = mockAgent.get('http://localhost')
pool.intercept({ path: '/users' }) # the path
    .reply(200, { id: 1 })         # the answer</pre>
<p>Requests that match no interceptor fail with an error.</p>
</body></html>
'''

COMMENTS = '''int parse_header(const char *p, size_t n)   /* entry point */
{
    size_t i = 0;                           /* read position */
    int fields = 0;                         /* fields seen */
    while (i < n && p[i] != '\\n') {         /* one line only */
        if (p[i] == ':') fields++;          /* a separator */
        i++;
    }
    return fields;                          /* may be zero */
}
'''

WK_HTML = '''<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Header parser</title></head><body>
<h1>Header parser</h1>
<p>The parser reads one header line and counts its fields.</p>
<pre>''' + COMMENTS.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") + '''</pre>
<p>It never reads past the first line break.</p>
</body></html>
'''


def chromium(tmp):
    page = os.path.join(tmp, "pre.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(PRE_HTML)
    subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
                    f"--user-data-dir={tmp}/chromium", f"--print-to-pdf={HERE}/chromium_pre.pdf", page],
                   check=True, **QUIET)


def wkhtmltopdf(html_text, name, tmp):
    page = os.path.join(tmp, name.replace(".pdf", ".html"))
    with open(page, "w", encoding="utf-8") as f:
        f.write(html_text)
    subprocess.run(["wkhtmltopdf", "-q", page, os.path.join(HERE, name)], check=True, **QUIET)


def enscript(tmp):
    src = os.path.join(tmp, "parse.c")
    with open(src, "w", encoding="utf-8") as f:
        f.write(COMMENTS)
    ps = os.path.join(tmp, "parse.ps")
    subprocess.run(["enscript", "-q", "-B", "-o", ps, src], check=True, **QUIET)
    subprocess.run(["ps2pdf", ps, os.path.join(HERE, "enscript_comments.pdf")], check=True, **QUIET)


MS = r'''.TL
Notes on a Small Parser
.AU
A. Writer
.NH 1
Introduction
.PP
The parser reads a header line and counts the fields that it holds,
stopping at the first line break.
.NH 2
Scope
.PP
Only the first line of a header is read; folded lines are left to the caller.
.NH 3
Limits
.PP
A line longer than the buffer is cut, and the caller is told so.
.NH 1
Design
.PP
The design keeps one position and never looks back.
.NH 2
Errors
.PP
An empty line is no error: it holds no fields.
'''


def groff_ms(tmp):
    src = os.path.join(tmp, "notes.ms")
    with open(src, "w", encoding="utf-8") as f:
        f.write(MS)
    with open(os.path.join(HERE, "groff_ms.pdf"), "wb") as out:
        subprocess.run(["groff", "-ms", "-Tpdf", src], check=True, stdout=out, stderr=subprocess.DEVNULL)


def man_pdf(page, name, tmp, pages=None):
    raw = os.path.join(tmp, page + ".pdf")
    with open(raw, "wb") as out:
        subprocess.run(["man", "-Tpdf", page], check=True, stdout=out, stderr=subprocess.DEVNULL,
                       env={**os.environ, "MANWIDTH": "80"})
    if pages:
        subprocess.run(["qpdf", raw, "--pages", raw, pages, "--", os.path.join(HERE, name)], check=True)
    else:
        shutil.copy(raw, os.path.join(HERE, name))


def man_ps(page, name, tmp, pages=None):
    ps = os.path.join(tmp, page + ".ps")
    with open(ps, "wb") as out:
        subprocess.run(["man", "-Tps", page], check=True, stdout=out, stderr=subprocess.DEVNULL)
    raw = os.path.join(tmp, page + "_ps.pdf")
    subprocess.run(["ps2pdf", ps, raw], check=True, **QUIET)
    if pages:
        subprocess.run(["qpdf", raw, "--pages", raw, pages, "--", os.path.join(HERE, name)], check=True)
    else:
        shutil.copy(raw, os.path.join(HERE, name))


def specimen(tmp):
    import cairo
    surface = cairo.PDFSurface(os.path.join(HERE, "cairo_specimen.pdf"), 595, 842)
    c = cairo.Context(surface)

    def text(x, y, t, size, bold=False):
        c.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL,
                           cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
        c.set_font_size(size)
        c.move_to(x, y)
        c.show_text(t)

    y = 72
    text(56, y, "DejaVu Sans Specimen", 22, True)
    y += 30
    text(56, y, "Every letter and digit of the face, one to a cell.", 10)
    y += 30
    for title, chars in (("Uppercase", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), ("Lowercase", "abcdefghijklmnopqrstuvwxyz"),
                         ("Digits and Signs", "0123456789+-*/=()[]{}")):
        text(56, y, title, 14, True)
        y += 24
        for r in range(0, len(chars), 8):
            for k, ch in enumerate(chars[r:r + 8]):
                text(56 + 40 * k, y, ch, 11)
            y += 18
        y += 10
    surface.finish()


MAKERS = {
    "lo_wrapped_title.pdf": wrapped_title,
    "chromium_pre.pdf": chromium,
    "wkhtml_comments.pdf": lambda tmp: wkhtmltopdf(WK_HTML, "wkhtml_comments.pdf", tmp),
    "wkhtml_pre.pdf": lambda tmp: wkhtmltopdf(PRE_HTML, "wkhtml_pre.pdf", tmp),
    "enscript_comments.pdf": enscript,
    "groff_ms.pdf": groff_ms,
    "man_ls_pdf.pdf": lambda tmp: man_pdf("ls", "man_ls_pdf.pdf", tmp),
    "man_grep_pdf.pdf": lambda tmp: man_pdf("grep", "man_grep_pdf.pdf", tmp, "1-3"),
    "man_ls_ps.pdf": lambda tmp: man_ps("ls", "man_ls_ps.pdf", tmp),
    "man_tar_pdf.pdf": lambda tmp: man_pdf("tar", "man_tar_pdf.pdf", tmp, "5"),
    "man_git_pdf.pdf": lambda tmp: man_pdf("git", "man_git_pdf.pdf", tmp, "13-15"),
    "man_find_pdf.pdf": lambda tmp: man_pdf("find", "man_find_pdf.pdf", tmp, "21"),
    "man_xargs_ps.pdf": lambda tmp: man_ps("xargs", "man_xargs_ps.pdf", tmp, "3"),
    "man_man_ps.pdf": lambda tmp: man_ps("man", "man_man_ps.pdf", tmp, "1,8"),
    "cairo_specimen.pdf": specimen,
}


def main(wanted):
    with tempfile.TemporaryDirectory() as tmp:
        for name, make in MAKERS.items():
            if not wanted or name in wanted:
                make(tmp)


if __name__ == "__main__":
    main(sys.argv[1:])
