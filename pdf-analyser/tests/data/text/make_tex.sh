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
# xetex_logo.pdf: metalogo turns the E of the XeTeX logo round where the font
# has no reversed E (URW's P052). Needs xelatex.
cp "$here/xetex_logo.tex" "$work/"
(cd "$work" && xelatex -interaction=batchmode xetex_logo.tex >/dev/null)
cp "$work/xetex_logo.pdf" "$here/"
# letter_cloud.pdf: TikZ strews 400 letters at random angles (fixed seed), as
# the xesearch manual's title page does. Needs xelatex.
cp "$here/letter_cloud.tex" "$work/"
(cd "$work" && xelatex -interaction=batchmode letter_cloud.tex >/dev/null)
cp "$work/letter_cloud.pdf" "$here/"
# margin_panel.pdf: prose beside an empty shaded panel down the page's right
# side (the overlay needs a second run). Needs xelatex.
cp "$here/margin_panel.tex" "$work/"
(cd "$work" && xelatex -interaction=batchmode margin_panel.tex >/dev/null &&
  xelatex -interaction=batchmode margin_panel.tex >/dev/null)
cp "$work/margin_panel.pdf" "$here/"
