#!/bin/sh
# Pages with fonts that decode only in part: an icon font without ToUnicode,
# a code font without ToUnicode and without cmap, a symbol font whose only
# reading is its program's built-in encoding, and glyphs their ToUnicode map
# leaves out. Needs XeLaTeX (fontspec, fontawesome5, beamer), node with
# pdfkit 0.15 (npm install in a scratch folder), qpdf and TeX Live's own
# documentation (texlive-doc) for the realscripts manual.
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
for f in xelatex_icons xetex_macros beamer_backslash; do
  cp "$here/$f.tex" .
  xelatex -interaction=batchmode $f.tex >/dev/null
done
cp xelatex_icons.pdf xetex_macros.pdf "$here/"
# xdvipdfmx writes a ToUnicode map for CMSY10; older producers do not.
/usr/bin/python3 "$here/strip_tounicode.py" beamer_backslash.pdf "$here/beamer_backslash_no_tounicode.pdf" CMSY10
# pdfkit's subset keeps neither cmap nor post: without ToUnicode the code
# font cannot be read at all.
(cd "${PDFKIT_DIR:?folder with node_modules/pdfkit}" && node "$here/pdfkit_code.js" "$tmp/pdfkit.pdf")
/usr/bin/python3 "$here/strip_tounicode.py" pdfkit.pdf "$here/pdfkit_code_no_tounicode.pdf" DejaVuSansMono
# Page 2 of the realscripts manual (XeTeX): superscript glyphs of Skia that
# its ToUnicode map leaves out.
qpdf /usr/share/doc/texlive-doc/latex/realscripts/realscripts.pdf --pages . 2 -- \
  "$here/realscripts_unmapped_glyphs.pdf"
