# Prints each Markdown source beside this script as a README would be
# printed: pandoc's HTML through headless Chromium and pandoc's DOCX through
# LibreOffice, each in two faces (a few through WeasyPrint instead). Run with
# /usr/bin/python3 (python-docx); needs pandoc, chromium, soffice and
# weasyprint. Writes NAME.chromium-serif.pdf, NAME.chromium-sans.pdf,
# NAME.libreoffice.pdf and NAME.libreoffice-serif.pdf; also
# NAME.weasyprint-serif.pdf and NAME.weasyprint-dejavu.pdf for WEASY_SOURCES.
# With --two-column it prints only Chromium's two-column layout of the given
# sources, in three faces: NAME.chromium-2col-{serif,sans,dejavu}.pdf.
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import docx

HERE = os.path.dirname(os.path.abspath(__file__))
STYLE = """<style>
body{{font-family:{face};font-size:11pt;line-height:1.4;max-width:none;margin:0;padding:0}}
@page{{size:A4;margin:20mm}}
table{{border-collapse:collapse;margin:0.5em 0}} th,td{{border:1px solid #444;padding:2px 5px;vertical-align:top}}
pre,code{{font-family:"DejaVu Sans Mono",monospace;font-size:9.5pt}} pre{{white-space:pre-wrap;background:#f4f4f4;padding:4px}}
</style>"""
FACES = {"serif": '"Noto Serif",serif', "sans": '"Liberation Sans",sans-serif'}
# Sources printed by WeasyPrint alone, from the same HTML and in the same two
# faces (NAME.weasyprint-serif.pdf, NAME.weasyprint-sans.pdf).
WEASYPRINT_SOURCES = {"settings", "builder"}
# Sources printed by WeasyPrint alone in three faces, and once with the
# whole page in the code's face (NAME.weasyprint-{serif,sans,dejavu,mono}.pdf).
WEASYPRINT_MONO_SOURCES = {"matchers"}
# Sources printed by WeasyPrint alone in three faces
# (NAME.weasyprint-{serif,sans,dejavu}.pdf).
WEASYPRINT_THREE_SOURCES = {"linkgrid", "linkrules", "linknest", "linkcells", "apiprops", "apidefaults",
                            "stackedgrids", "emojilisting", "emojiprose", "codeanswers", "tasklists",
                            "releasenotes", "codebands", "codecells"}
# Sources also printed with their code in another monospace face
# (NAME.chromium-mono.pdf, NAME.libreoffice-mono.pdf).
MONO_SOURCES = {"listing"}
MONO = "Liberation Mono"
TWO_COLUMN = """<style>
body{column-count:2;column-gap:8mm;font-size:10pt} table{font-size:8pt} pre{font-size:8pt}
</style>"""
TWO_COLUMN_FACES = dict(FACES, dejavu='"DejaVu Sans",sans-serif')
# Sources also printed by WeasyPrint, in Noto Serif and in DejaVu Sans.
WEASY_SOURCES = {"setup", "comments", "invite", "dashsteps", "codeitems"}
# Sources also printed by Chromium in DejaVu Sans (NAME.chromium-dejavu.pdf).
DEJAVU_SOURCES = {"commands", "links", "changesets", "usage", "operators", "releases", "indented", "bumps",
                  "comments", "invite", "install", "walkthrough", "signatures", "formulas", "labels", "codesteps",
                  "dashsteps", "codeitems"}
# Sources printed by Chromium alone.
CHROMIUM_SOURCES = {"links", "changesets", "usage", "operators", "releases", "indented", "bumps", "install",
                    "walkthrough", "signatures", "formulas", "codesteps"}
# Sources of a right-to-left page (the document's direction set to rtl),
# printed by Chromium alone in three faces.
RTL_SOURCES = {"rtlcode"}
# Right-to-left sources printed by WeasyPrint alone, in Noto Serif and in
# DejaVu Sans (NAME.weasyprint-{serif,dejavu}.pdf).
RTL_WEASY_SOURCES = {"rtllisting"}
# Sources printed by Chromium alone as a numbered report (pandoc's page
# background, numbers from counters before each heading, a running head), in
# three faces: NAME.chromium-report-{serif,sans,dejavu}.pdf.
REPORT_SOURCES = {"versions", "checklist"}
REPORT = """<style>
body{counter-reset:h1}
h1{counter-increment:h1;counter-reset:h2;break-before:page} h1:first-of-type{break-before:auto}
h2{counter-increment:h2}
h1::before{content:counter(h1) "  "} h2::before{content:counter(h1) "." counter(h2) "  "}
@page{@top-right{content:"Quarterly field report";font-size:9pt}}
</style>"""
# Sources printed by Chromium alone with paragraphs set a little apart in tall
# lines, so that a paragraph's gap stands near its lines' pitch, in three
# faces: NAME.chromium-tight-{serif,sans,dejavu}.pdf.
TIGHT_SOURCES = {"tightlines"}
TIGHT = """<style>
body{line-height:1.8} p{margin:0.3em 0}
</style>"""
# Breaks and styles forced inside some two-column sources, so that a list or
# a listing goes on at the top of the next column whatever the face.
COLUMN_BREAKS = {
    "contents": """<style>
#contents{break-before:page} p.entry{font-size:14pt;font-weight:bold;margin:0.3em 0}
</style>""",
    "columntop": """<style>
#installation + pre + pre {break-before:column}
.stamp{font-family:"DejaVu Sans Mono",monospace;font-size:6.5pt;margin:4em 0 0 0}
</style>""",
    "continued": """<style>
#prepare + ol > li:nth-child(3), #build + ul > li:nth-child(2) > ul > li:first-child,
#publish + ul + ol, pre {break-before:column} pre{break-inside:auto}
pre code{display:block}
</style>""",
}
WEASY_FACES = {"serif": '"Noto Serif",serif', "dejavu": '"DejaVu Sans",sans-serif'}
# Sources printed by LibreOffice alone, in a third face as well
# (NAME.libreoffice-latinmodern.pdf, in Latin Modern Roman).
LIBREOFFICE_SOURCES = {"history", "struck", "listtable", "icontable", "oneliners", "featuretable", "codebullets", "modes", "benchmarks"}
# Sources printed by LibreOffice alone with numbered headings (pandoc's
# --number-sections), in its default face, DejaVu Serif and Latin Modern
# Roman: NAME.libreoffice-report{,-serif,-latinmodern}.pdf.
LIBREOFFICE_REPORT_SOURCES = {"sections", "numcode"}
# Sources printed by WeasyPrint in three faces and by LibreOffice in two
# (NAME.weasyprint-{serif,sans,dejavu}.pdf, NAME.libreoffice{,-serif}.pdf),
# each print with its outline of the headings.
OUTLINE_SOURCES = {"bookmarks"}
# Sources printed by WeasyPrint in three faces and by LibreOffice in three
# (NAME.weasyprint-{serif,sans,dejavu}.pdf, NAME.libreoffice{,-serif,-latinmodern}.pdf).
WEASY_WRITER_SOURCES = {"linkspans"}
# Two-column sources printed in three code faces instead, whose cells differ
# in width so that the print wraps their lines at other places:
# NAME.chromium-2col-{dejavumono,notomono,liberationmono}.pdf, the text in
# Noto Serif. Where Noto Sans Mono or Liberation Mono is not installed, a
# FONTCONFIG_FILE that adds their folder supplies them to Chromium.
TWO_COLUMN_CODE_SOURCES = {"wraps", "rests"}
CODE_FACES = {"dejavumono": "DejaVu Sans Mono", "notomono": "Noto Sans Mono", "liberationmono": "Liberation Mono"}


def run(cmd):
    subprocess.run(cmd, check=True, capture_output=True)


def chromium(src, name, tmp):
    variants = [(key, face, STYLE) for key, face in FACES.items()]
    if name in MONO_SOURCES:
        variants.append(("mono", FACES["sans"], STYLE.replace('"DejaVu Sans Mono"', f'"{MONO}"')))
    if name in DEJAVU_SOURCES or name in RTL_SOURCES:
        variants.append(("dejavu", TWO_COLUMN_FACES["dejavu"], STYLE))
    meta = ["-M", "dir=rtl"] if name in RTL_SOURCES else []
    for key, face, style in variants:
        head = os.path.join(tmp, f"style-{key}.html")
        with open(head, "w") as f:
            f.write(style.format(face=face))
        html = os.path.join(tmp, f"{name}-{key}.html")
        run(["pandoc", "-f", "gfm", "-t", "html5", "-s", *meta, "--metadata", "pagetitle=doc", "-H", head, src,
             "-o", html])
        run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
             f"--user-data-dir={tmp}/chromium", f"--print-to-pdf={HERE}/{name}.chromium-{key}.pdf", html])


def weasyprint(src, name, tmp, faces):
    meta = ["-M", "dir=rtl"] if name in RTL_WEASY_SOURCES else []
    for key, face in faces.items():
        head = os.path.join(tmp, f"weasy-{key}.html")
        with open(head, "w") as f:
            f.write(STYLE.format(face=face))
        html = os.path.join(tmp, f"{name}-weasy-{key}.html")
        run(["pandoc", "-f", "gfm", "-t", "html5", "-s", *meta, "--metadata", "pagetitle=doc", "-H", head, src,
             "-o", html])
        run(["weasyprint", "-q", html, f"{HERE}/{name}.weasyprint-{key}.pdf"])


def chromium_layout(src, name, tmp, style, suffix):
    for key, face in TWO_COLUMN_FACES.items():
        head = os.path.join(tmp, f"{suffix}-{key}.html")
        with open(head, "w") as f:
            f.write(STYLE.format(face=face) + style)
        html = os.path.join(tmp, f"{name}-{suffix}-{key}.html")
        run(["pandoc", "-f", "gfm", "-t", "html5", "-s", "--metadata", "pagetitle=doc", "-H", head, src, "-o", html])
        run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
             f"--user-data-dir={tmp}/chromium", f"--print-to-pdf={HERE}/{name}.chromium-{suffix}-{key}.pdf", html])


def chromium_code_faces(src, name, tmp, style):
    for key, mono in CODE_FACES.items():
        head = os.path.join(tmp, f"2col-{key}.html")
        with open(head, "w") as f:
            f.write(STYLE.format(face=FACES["serif"]).replace('"DejaVu Sans Mono"', f'"{mono}"') + style)
        html = os.path.join(tmp, f"{name}-2col-{key}.html")
        run(["pandoc", "-f", "gfm", "-t", "html5", "-s", "--metadata", "pagetitle=doc", "-H", head, src, "-o", html])
        run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-pdf-header-footer",
             f"--user-data-dir={tmp}/chromium", f"--print-to-pdf={HERE}/{name}.chromium-2col-{key}.pdf", html])


def refaced(plain, name, tmp, folder, face):
    """A copy of the DOCX whose text styles (not the code ones) are set in face."""
    out = os.path.join(tmp, folder, f"{name}.docx")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    d = docx.Document(plain)
    for style in d.styles:
        code = style.name in ("Source Code", "Verbatim Char") or style.name.endswith("Tok")
        if getattr(style, "font", None) is not None and not code:
            style.font.name = face
    d.save(out)
    return out


def libreoffice(src, name, tmp):
    plain = os.path.join(tmp, f"{name}.docx")
    report = name in LIBREOFFICE_REPORT_SOURCES
    run(["pandoc", "-f", "gfm", "-t", "docx", *(["--number-sections"] if report else []), src, "-o", plain])
    kind = "libreoffice-report" if report else "libreoffice"
    prints = [(plain, kind), (refaced(plain, name, tmp, "serif", "DejaVu Serif"), f"{kind}-serif")]
    if report:
        prints.append((refaced(plain, name, tmp, "latinmodern", "Latin Modern Roman"), f"{kind}-latinmodern"))
    if name in LIBREOFFICE_SOURCES or name in WEASY_WRITER_SOURCES:
        prints.append((refaced(plain, name, tmp, "latinmodern", "Latin Modern Roman"), "libreoffice-latinmodern"))
    if name in MONO_SOURCES:
        mono = os.path.join(tmp, "mono", f"{name}.docx")
        os.makedirs(os.path.dirname(mono), exist_ok=True)
        d = docx.Document(plain)
        for style in d.styles:
            code = style.name in ("Source Code", "Verbatim Char") or style.name.endswith("Tok")
            if code and getattr(style, "font", None) is not None:
                style.font.name = MONO
        d.save(mono)
        prints.append((mono, "libreoffice-mono"))
    for path, suffix in prints:
        out = os.path.join(tmp, "lo-" + suffix)
        run(["soffice", f"-env:UserInstallation=file://{tmp}/lo-profile", "--headless", "--convert-to", "pdf",
             "--outdir", out, path])
        shutil.move(os.path.join(out, f"{name}.pdf"), f"{HERE}/{name}.{suffix}.pdf")


def main():
    args = sys.argv[1:]
    two_column = "--two-column" in args
    args = [a for a in args if a != "--two-column"]
    sources = args or sorted(glob.glob(os.path.join(HERE, "*.md")))
    for src in sources:
        name = os.path.splitext(os.path.basename(src))[0]
        with tempfile.TemporaryDirectory() as tmp:
            if two_column and name in TWO_COLUMN_CODE_SOURCES:
                chromium_code_faces(src, name, tmp, TWO_COLUMN + COLUMN_BREAKS.get(name, ""))
                continue
            if two_column:
                chromium_layout(src, name, tmp, TWO_COLUMN + COLUMN_BREAKS.get(name, ""), "2col")
                continue
            if name in REPORT_SOURCES:
                chromium_layout(src, name, tmp, REPORT, "report")
                continue
            if name in TIGHT_SOURCES:
                chromium_layout(src, name, tmp, TIGHT, "tight")
                continue
            if name in WEASYPRINT_MONO_SOURCES:
                weasyprint(src, name, tmp, dict(WEASY_FACES, sans=FACES["sans"], mono='"DejaVu Sans Mono",monospace'))
                continue
            if name in WEASYPRINT_THREE_SOURCES:
                weasyprint(src, name, tmp, dict(WEASY_FACES, sans=FACES["sans"]))
                continue
            if name in WEASYPRINT_SOURCES:
                weasyprint(src, name, tmp, FACES)
                continue
            if name in RTL_WEASY_SOURCES:
                weasyprint(src, name, tmp, WEASY_FACES)
                continue
            if name in LIBREOFFICE_SOURCES or name in LIBREOFFICE_REPORT_SOURCES:
                libreoffice(src, name, tmp)
                continue
            if name in OUTLINE_SOURCES or name in WEASY_WRITER_SOURCES:
                weasyprint(src, name, tmp, dict(WEASY_FACES, sans=FACES["sans"]))
                libreoffice(src, name, tmp)
                continue
            chromium(src, name, tmp)
            if name in CHROMIUM_SOURCES or name in RTL_SOURCES:
                continue
            libreoffice(src, name, tmp)
            if name in WEASY_SOURCES:
                weasyprint(src, name, tmp, WEASY_FACES)


if __name__ == "__main__":
    main()
