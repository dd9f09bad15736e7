#!/usr/bin/env bash
# Makes rtl_code_{weasyprint,chromium}.pdf from rtl_code.html: an Arabic
# page with a highlighted Latin code block and list items of Latin words.
# WeasyPrint lays the coloured pieces of each Latin line out from the right
# in reading order ("from" at the right end); Chromium lays them from the
# left. Run from anywhere; needs weasyprint, chromium, fonts-dejavu and qpdf.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
weasyprint "$here/rtl_code.html" "$tmp/weasyprint.pdf" 2>/dev/null
chromium --headless --no-sandbox --disable-gpu --no-first-run --no-pdf-header-footer \
  --user-data-dir="$tmp/profile" --print-to-pdf="$tmp/chromium.pdf" "file://$here/rtl_code.html" 2>/dev/null
for p in weasyprint chromium; do
  qpdf --object-streams=generate --recompress-flate --compression-level=9 "$tmp/$p.pdf" "$here/rtl_code_$p.pdf"
done
