#!/usr/bin/env bash
# Makes the word-gap fixtures from the sources next to this script, with
# real producers: groff (-Tpdf, and -Tps through ps2pdf), pdfTeX, DBLaTeX,
# enscript, LibreOffice (from a python3-docx document) and reportlab.
# Needs groff, ghostscript, texlive (with lmodern and listings), dblatex,
# enscript, soffice, python3-docx, python3-reportlab, qpdf and the bash man
# page (/usr/share/man/man1/bash.1.gz). Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A man page with bold and italic options inside sentences, a spaced hyphen
# and an exit-status list.
groff -man -Tpdf "$here/shelltool.1" > "$here/man_groff.pdf"
groff -man -Tps "$here/shelltool.1" | ps2pdf - "$here/man_ps2pdf.pdf"

# The same page with the description grown so that the exit-status list
# goes on at the top of page 2 with its number 2.
python3 - "$here/shelltool.1" > exit.1 <<'PY'
import sys
src = open(sys.argv[1]).read()
head = src.split('.SH EXAMPLES')[0]
para = ('.PP\nThe shell reads each line of the script, expands the words of the line and runs the '
        'command that the first word names; the line is read again only when a loop or a function asks for it.\n')
status = ''.join('.TP\n.B %d\n%s\n' % (n, t) for n, t in enumerate(
    ['The command succeeded.', 'The command failed with an error.',
     'The command was given a wrong option.', 'The file could not be read.']))
sys.stdout.write(head + para * 16 + '.SH "EXIT STATUS"\n' + status)
PY
groff -man -Tpdf exit.1 > "$here/exit_status_groff.pdf"

# Fake bold: groff's .bd request overprints each glyph a fraction of a point
# to the right; enscript overstrikes backspaced letters (nroff's bold).
groff -Tpdf "$here/fakebold.ms" > "$here/fakebold_groff.pdf"
groff -Tps "$here/fakebold.ms" | ps2pdf - "$here/fakebold_ps2pdf.pdf"
enscript -q -B -o overstrike.ps "$here/overstrike.txt"
ps2pdf overstrike.ps "$here/overstrike_enscript.pdf"
/usr/bin/python3 - "$here/overprint_reportlab.pdf" <<'PY'
import sys
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=A4)
c.setTitle("Overprinted heading")
c.setFont("Helvetica", 16)
c.drawString(72, 760, "SAMPLE REPORT")
c.drawString(72.4, 760, "SAMPLE REPORT")
c.setFont("Helvetica", 11)
c.drawString(72, 730, "This line is drawn once, and the heading above it twice, a fraction")
c.drawString(72, 716, "of a point apart, as some printer drivers make bold text.")
c.save()
PY

# Tight justification in Latin Modern T1 (code 32 is a visible space there)
# and a wrapped line that starts with a decimal number.
for name in tight decimal; do
  cp "$here/$name.tex" .
  pdflatex -interaction=batchmode "$name.tex" >/dev/null
  cp "$name.pdf" "$here/${name}_pdftex.pdf"
done

# A C listing in pdfTeX's typewriter font at a fixed pitch (listings with
# columns=fixed): each glyph has its own cell, a word gap is one more cell.
cp "$here/listing.tex" .
pdflatex -interaction=batchmode listing.tex >/dev/null
cp listing.pdf "$here/listing_pdftex.pdf"

# Pages of the bash manual through groff -Tps and ps2pdf: Ghostscript
# breaks words at kerning pairs into runs of their own, closes up a word
# with a space shrunk by negative word spacing ("iv e"), and sets the word
# gap after a full stop or before an italic or bold word as character
# spacing of a two-letter run (".A" and "ea").
zcat /usr/share/man/man1/bash.1.gz | groff -man -Tps | ps2pdf - bash_all.pdf
qpdf --empty --pages bash_all.pdf 18,23 -- "$here/bash_ps2pdf.pdf"

# DocBook through DBLaTeX: commands, file names and options in other fonts.
dblatex -q -P doc.collab.show=0 -P latex.output.revhistory=0 -P doc.toc.show=0 \
  -o "$here/packaging_dblatex.pdf" "$here/packaging.xml" >/dev/null

# A spaced hyphen from LibreOffice.
/usr/bin/python3 - <<'PY'
import docx
d = docx.Document()
d.add_heading("Hyphens and dashes", level=1)
d.add_paragraph("Example - Basic usage of the tool, with a spaced hyphen in the title of the section.")
d.add_paragraph("Second example \u2013 an en dash between two words, and a word-joining hyphen in well-known terms.")
d.add_paragraph("The third paragraph is plain text that only makes the page long enough to be read as an "
                "ordinary text page of a short report, with a few more words in it.")
d.save("hyphen.docx")
PY
soffice --headless --convert-to pdf hyphen.docx >/dev/null 2>&1
cp hyphen.pdf "$here/hyphen_libreoffice.pdf"

# The first page of TeX Live's MakeIndex manual (dvips + Acrobat Distiller
# 7): Distiller sets words with wide character spacing that the numbers of
# each text array take back after every glyph but at word gaps.
qpdf --pages /usr/share/doc/texlive-doc/support/makeindex/makeindex.pdf 1 -- --empty \
  "$here/makeindex_distiller.pdf"

# pdfmake breaks lines after the hyphens of compounds ("dry-" / "running")
# and never inside a word (needs node and the npm package pdfmake 0.2 under
# NODE_PATH).
node "$here/compounds_pdfmake.js" "$here/compounds_pdfmake.pdf"

# A LaTeX page through dvips and Ghostscript (ps2pdf), with the LaTeX logo
# in the large title and in running text.
cp "$here/logo.tex" .
latex -interaction=batchmode logo.tex >/dev/null
dvips -q logo.dvi -o logo.ps
ps2pdf logo.ps "$here/logo_ps2pdf.pdf"
