#!/usr/bin/env bash
# Makes, with headless Chromium and LibreOffice, cjk_wraps_chromium.pdf and
# cjk_wraps_libreoffice.pdf from cjk_wraps.html and cjk_wraps.fodt (Japanese,
# Chinese and Korean paragraphs wrapped over several lines in a narrow
# measure), and cjk_short_lines_chromium.pdf and cjk_short_lines_libreoffice.pdf
# from cjk_short_lines.html and .fodt (Japanese lines that are no wraps: a
# statement's row labels, an address with a space in its last line, labels
# of one length, beside headings and paragraphs that wrap, in a sans and a
# serif face). Run from anywhere; needs chromium, soffice, fonts-noto-cjk
# and qpdf.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for name in cjk_wraps cjk_short_lines; do
  chromium --headless --no-sandbox --disable-gpu --no-first-run --no-pdf-header-footer \
    --user-data-dir="$(mktemp -d)" \
    --print-to-pdf="$here/${name}_chromium.pdf" "file://$here/$name.html" 2>/dev/null
  out=$(mktemp -d)
  soffice --headless --convert-to pdf --outdir "$out" "$here/$name.fodt" >/dev/null
  mv "$out/$name.pdf" "$here/${name}_libreoffice.pdf"
  for f in "${name}_chromium" "${name}_libreoffice"; do
    qpdf --object-streams=generate --recompress-flate --compression-level=9 "$here/$f.pdf" "$here/$f.tmp.pdf"
    mv "$here/$f.tmp.pdf" "$here/$f.pdf"
  done
done
