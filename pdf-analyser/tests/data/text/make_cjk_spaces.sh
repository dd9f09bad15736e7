#!/usr/bin/env bash
# Makes cjk_spaces.pdf from cjk_spaces.html with headless Chromium, which
# shows one glyph per string: Korean word gaps are positions only.
# Run from anywhere; needs chromium, fonts-noto-cjk and qpdf.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --print-to-pdf="$here/cjk_spaces.pdf" "file://$here/cjk_spaces.html" 2>/dev/null
# Recompressed to keep the fixture small.
qpdf --object-streams=generate --recompress-flate --compression-level=9 \
  "$here/cjk_spaces.pdf" "$here/cjk_spaces.tmp.pdf"
mv "$here/cjk_spaces.tmp.pdf" "$here/cjk_spaces.pdf"
