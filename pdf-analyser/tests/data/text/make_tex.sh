#!/usr/bin/env bash
# Makes the pdfTeX fixtures of the text tests from the .tex sources next to
# this script. Needs pdflatex (Debian's texlive). Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in accents accent_fonts slides symbols long_contents; do
  cp "$here/$name.tex" "$work/"
  (cd "$work" && pdflatex -interaction=batchmode "$name.tex" >/dev/null && pdflatex -interaction=batchmode "$name.tex" >/dev/null)
  cp "$work/$name.pdf" "$here/"
done
# The XeLaTeX fixtures (needs xelatex), each run twice for TikZ overlays:
# xetex_logo.pdf: metalogo turns the E of the XeTeX logo round where the font
#   has no reversed E (URW's P052);
# letter_cloud.pdf: TikZ strews 400 letters at random angles (fixed seed), as
#   the xesearch manual's title page does;
# margin_panel.pdf: prose beside an empty shaded panel down the page's right
#   side;
# margin_examples.pdf: prose and a listing beside a smaller listing set at a
#   leading of its own, as the xesearch manual prints its examples;
# commentary_code.pdf: commentary beside the code it explains, on one
#   baseline grid, as on the xesearch manual's implementation pages.
for name in xetex_logo letter_cloud margin_panel margin_examples commentary_code; do
  cp "$here/$name.tex" "$work/"
  (cd "$work" && xelatex -interaction=batchmode "$name.tex" >/dev/null &&
    xelatex -interaction=batchmode "$name.tex" >/dev/null)
  cp "$work/$name.pdf" "$here/"
done
