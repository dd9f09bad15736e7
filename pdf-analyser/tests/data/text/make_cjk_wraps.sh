#!/usr/bin/env bash
# Makes cjk_wraps_chromium.pdf from cjk_wraps.html with headless Chromium and
# cjk_wraps_libreoffice.pdf from cjk_wraps.fodt: Japanese, Chinese and Korean
# paragraphs wrapped over several lines in a narrow measure.
# Run from anywhere; needs chromium, soffice, fonts-noto-cjk and qpdf.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium --headless --no-sandbox --disable-gpu --no-first-run --no-pdf-header-footer \
  --user-data-dir="$(mktemp -d)" \
  --print-to-pdf="$here/cjk_wraps_chromium.pdf" "file://$here/cjk_wraps.html" 2>/dev/null
out=$(mktemp -d)
soffice --headless --convert-to pdf --outdir "$out" "$here/cjk_wraps.fodt" >/dev/null
mv "$out/cjk_wraps.pdf" "$here/cjk_wraps_libreoffice.pdf"
for f in cjk_wraps_chromium cjk_wraps_libreoffice; do
  qpdf --object-streams=generate --recompress-flate --compression-level=9 "$here/$f.pdf" "$here/$f.tmp.pdf"
  mv "$here/$f.tmp.pdf" "$here/$f.pdf"
done
