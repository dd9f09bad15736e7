#!/usr/bin/env bash
# Makes persian_shaped_weasyprint.pdf from persian_shaped.html: WeasyPrint
# draws Persian words with their non-joiners ("نمی‌شود", "کتاب‌ها") as
# shaped glyphs only, the non-joiner itself not drawn, and a ToUnicode map
# that leaves most glyphs without text. Run from anywhere; needs weasyprint,
# fonts-dejavu and qpdf.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
weasyprint "$here/persian_shaped.html" "$tmp/persian_shaped.pdf" 2>/dev/null
qpdf --object-streams=generate --recompress-flate --compression-level=9 \
  "$tmp/persian_shaped.pdf" "$here/persian_shaped_weasyprint.pdf"
