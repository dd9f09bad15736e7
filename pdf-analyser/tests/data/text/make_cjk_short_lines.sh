#!/usr/bin/env bash
# Makes cjk_short_lines_chromium.pdf from cjk_short_lines.html with headless
# Chromium and cjk_short_lines_libreoffice.pdf from cjk_short_lines.fodt:
# Japanese lines that are no wraps (a statement's row labels, an address with
# a space in its last line, labels of one length) beside a heading and
# paragraphs that wrap in a narrow measure, in a sans and a serif face.
# Run from anywhere; needs chromium, soffice, fonts-noto-cjk and qpdf.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium --headless --no-sandbox --disable-gpu --no-first-run --no-pdf-header-footer \
  --user-data-dir="$(mktemp -d)" \
  --print-to-pdf="$here/cjk_short_lines_chromium.pdf" "file://$here/cjk_short_lines.html" 2>/dev/null
out=$(mktemp -d)
soffice --headless --convert-to pdf --outdir "$out" "$here/cjk_short_lines.fodt" >/dev/null
mv "$out/cjk_short_lines.pdf" "$here/cjk_short_lines_libreoffice.pdf"
for f in cjk_short_lines_chromium cjk_short_lines_libreoffice; do
  qpdf --object-streams=generate --recompress-flate --compression-level=9 "$here/$f.pdf" "$here/$f.tmp.pdf"
  mv "$here/$f.tmp.pdf" "$here/$f.pdf"
done
