#!/bin/sh
# Rebuilds the producer fixtures from manual.md, make_invoices.js and
# make_justified.js.
# Needs xelatex (with the DejaVu, Liberation and Noto CJK fonts),
# asciidoctor-pdf and node; none of them is needed by the tests.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# One XeLaTeX run, as a one-shot converter makes it: the long tables keep
# the header widths of their first pass.
for font in lm dejavu liberation cjk; do
  /usr/bin/python3 "$here/md2latex.py" "$here/manual.md" "$font" > "manual_$font.tex"
  xelatex -interaction=nonstopmode "manual_$font.tex" > /dev/null || true
  cp "manual_$font.pdf" "$here/xelatex_$font.pdf"
done
# The mode table grows until its last row goes on a page of its own.
/usr/bin/python3 "$here/md2adoc.py" "$here/manual.md" 28 > manual.adoc
asciidoctor-pdf -o "$here/asciidoctor_manual.pdf" manual.adoc
# Notes before the tables leave the mode table's header and first row alone
# at the foot of a page.
/usr/bin/python3 "$here/md2adoc.py" "$here/manual.md" 0 17 > foot.adoc
asciidoctor-pdf -o "$here/asciidoctor_page_foot.pdf" foot.adoc
cp "$here/make_invoices.js" .
npm install --silent pdfmake@0.2 jspdf pdfkit > /dev/null
node make_invoices.js "$here"
cp "$here/make_justified.js" .
node make_justified.js "$here"
