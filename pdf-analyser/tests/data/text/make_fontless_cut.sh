#!/usr/bin/env bash
# Cuts a page of a real PDF down to its text: the embedded font programs
# go (widths and ToUnicode maps stay), so the fixture is a few KB.
# usage: make_fontless_cut.sh IN.pdf PAGE OUT.pdf [--no-images]; needs qpdf
# and fix-qdf. With --no-images the page's image XObjects go as well.
# arabic_pscript5_rotated.pdf is page 6 of the Harmattan type sample in
# Debian's fonts-sil-harmattan (Word -> PScript5 -> Distiller 20);
# one_byte_cmap_pdf24.pdf is a Word page printed through PDF24 Creator
# (Ghostscript 9.53, a Type0 font on a one-byte CMap); turned_letters_kompas.pdf
# is a KOMPAS-3D title block through Haru (a UTF-8 CMap, margin labels drawn
# a glyph at a time, turned a quarter round). The last two come from a PDF
# viewer's public test corpus. turned_legend_distiller7.pdf (--no-images) is
# a French prefecture's flood-risk map from Distiller 7, from an npm
# package's test data: its legend lines turned up the margin.
# turned_running_head_luatex.pdf is page 69 of TeX Live's tkz-fct manual
# (LuaTeX, a landscape page: the running heads run down the margin beside an
# upright plot); turned_axis_label_distiller7.pdf is page 8 of TeX Live's
# psfrag guide (dvips -> Distiller 7, a plot's y label turned up the axis).
# cjk_glyph_forms_xdvipdfmx.pdf is page 49 of TeX Live's fontspec manual
# (xdvipdfmx; three forms of the same Han characters set one under another
# in a large size, each of two groups a space apart); math_accents_ghostscript.pdf
# is the page of TeX Live's TeX Gyre Termes Math Word test (Word through
# PDFCreator and Ghostscript 9.02; each accent drawn raised before the
# space and the letter it stands over). layout/outlines/tex_description_list_expl3.pdf
# is page 6 of TeX Live's expl3 guide (pdfTeX; a description list of bold labels).
# cell_placed_latin_itext5.pdf (--no-images) is the page of chinese.pdf in
# iText's publication examples (iText 5.4.1; every glyph, Han or Latin,
# placed by a text matrix of its own a cell apart). The folio fixtures
# under layout/folios are cut from page ranges ("6-9") with this script.
set -euo pipefail
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
qpdf "$1" --pages . "$2" -- "$tmp/page.pdf"
qpdf --qdf --object-streams=disable "$tmp/page.pdf" "$tmp/qdf.pdf"
grep -av '^ */FontFile[23]\? [0-9]* 0 R$' "$tmp/qdf.pdf" > "$tmp/text.pdf"
if [ "${4:-}" = --no-images ]; then
  # The Do of each image and the names in the XObject dictionary.
  grep -av '^/Im[0-9]* Do$' "$tmp/text.pdf" | grep -av '^ */Im[0-9]* [0-9]* 0 R$' > "$tmp/noimg.pdf"
  mv "$tmp/noimg.pdf" "$tmp/text.pdf"
fi
fix-qdf < "$tmp/text.pdf" > "$tmp/cut.pdf"
qpdf --compress-streams=y --recompress-flate --compression-level=9 --object-streams=generate "$tmp/cut.pdf" "$3"
