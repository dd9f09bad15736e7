#!/usr/bin/env python3
# Writes the sources of the column fixtures: columns.html (two CSS columns,
# printed by headless Chromium), columns.tex (LaTeX two-column, through
# dvips and ps2pdf) and newsletter.fodt (three newspaper columns in a LibreOffice
# section). Paragraphs carry markers Marker01, Marker02, ... in reading
# order; the prose is justified, so each column is a block of full lines.
import html
import random

rng = random.Random(65)
NOUNS = ("harbour tide channel pump station sediment current basin estuary gauge survey vessel "
         "dredger quay barrier inlet meadow river marsh culvert").split()
VERBS = "carries moves lifts holds drains fills slows turns measures records".split()
ADJS = "narrow shallow silted tidal northern coastal seasonal heavy gentle steady".split()


def sentence():
    words = [rng.choice(ADJS), rng.choice(NOUNS), rng.choice(VERBS), "the", rng.choice(ADJS), rng.choice(NOUNS)]
    tail = rng.choice(["", f" past the {rng.choice(NOUNS)}", f", and the {rng.choice(NOUNS)} {rng.choice(VERBS)} it"])
    s = " ".join(words) + tail
    return s[0].upper() + s[1:] + "."


def paragraphs(count, sentences):
    return [f"Marker{k:02d} " + " ".join(sentence() for _ in range(sentences)) for k in range(1, count + 1)]


def write_html(paras):
    body = "".join(f"<p>{html.escape(t)}</p>\n" for t in paras)
    with open("columns.html", "w", encoding="utf-8") as f:
        f.write(f"""<!doctype html>
<html><head><meta charset="utf-8"><title>Tidal Channels</title>
<style>
@page {{ size: A4; margin: 2cm; }}
body {{ font: 10pt/1.3 "Liberation Serif", serif; }}
h1 {{ font-size: 16pt; text-align: center; }}
.cols {{ column-count: 2; column-gap: 0.8cm; text-align: justify; hyphens: auto; }}
p {{ margin: 0 0 0.5em 0; text-indent: 1em; }}
</style></head><body lang="en">
<h1>Sediment in Tidal Channels</h1>
<div class="cols">
{body}</div>
</body></html>
""")


def write_tex(paras):
    out = [r"\documentclass[twocolumn,10pt]{article}", r"\pagestyle{empty}",
           r"\begin{document}", r"\title{Sediment in Tidal Channels}", r"\author{Ostrel Fixture}", r"\date{}",
           r"\maketitle"]
    out += [t + "\n" for t in paras]
    out.append(r"\end{document}")
    with open("columns.tex", "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def write_fodt(paras):
    def p(text, style="Body"):
        return f'<text:p text:style-name="{style}">{html.escape(text)}</text:p>\n'

    body = p("The Harbour Letter", "Masthead")
    body += '<text:section text:style-name="Sect3" text:name="Columns">\n'
    body += "".join(p(t) for t in paras)
    body += "</text:section>\n"
    doc = f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'"/>
</office:font-face-decls>
<office:styles>
 <style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="Liberation Sans" fo:font-size="9pt"/></style:style>
 <style:style style:name="Body" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="justify" fo:margin-bottom="0.15cm" fo:hyphenation-ladder-count="no-limit"/><style:text-properties fo:hyphenate="true" fo:language="en" fo:country="GB"/></style:style>
 <style:style style:name="Masthead" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:text-align="center" fo:margin-bottom="0.5cm"/><style:text-properties fo:font-size="22pt" fo:font-weight="bold"/></style:style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="Sect3" style:family="section"><style:section-properties><style:columns fo:column-count="3" fo:column-gap="0.5cm"/></style:section-properties></style:style>
 <style:page-layout style:name="pm1"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="1.5cm" fo:margin-right="1.5cm"/></style:page-layout>
</office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="pm1"/></office:master-styles>
<office:body><office:text>
{body}</office:text></office:body></office:document>
'''
    with open("newsletter.fodt", "w", encoding="utf-8") as f:
        f.write(doc)


write_html(paragraphs(14, 7))
# Nine paragraphs keep the LaTeX page to one sheet; the newsletter's text
# follows the fourteen drawn for it, as when the fixtures were made.
write_tex(paragraphs(14, 7)[:9])
write_fodt(paragraphs(15, 7))
