#!/bin/sh
# Remakes the two-sided pdfTeX fixtures: A5 pages whose number stands alone
# in the outer corner of the head line (right on odd pages, left on even
# ones, facing a running head there or alone), with long paragraphs whose
# sentences run on across the page breaks. The article uses the headings
# style (the even head is the section's title), the second article
# myheadings with fixed heads, the book its chapter heads.
set -e
cd "$(dirname "$0")"
for f in twoside_headings_pdftex twoside_myheadings_pdftex twoside_book_pdftex; do
  pdflatex -interaction=batchmode "$f.tex" >/dev/null
  rm -f "$f.aux" "$f.log"
done
