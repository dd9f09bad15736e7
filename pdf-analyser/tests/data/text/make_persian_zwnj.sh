#!/usr/bin/env bash
# Makes persian_zwnj_{notoserif,liberation}_chromium.pdf from
# persian_zwnj.html: Persian words with a zero-width non-joiner
# ("نمی‌شود", "راست‌به‌چپ") whose letters fall back to an Arabic face while
# the non-joiner is drawn in the page's Latin face, a run of its own. Run
# from anywhere; needs chromium, fonts-noto (Noto Serif, Noto Naskh
# Arabic), fonts-liberation2, fonts-dejavu and qpdf.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
for face in notoserif liberation; do
  case $face in
    notoserif) latin="Noto Serif" arabic="DejaVu Sans" ;;
    liberation) latin="Liberation Serif" arabic="Noto Naskh Arabic" ;;
  esac
  sed -e "s/FACE/$latin/" -e "s/ARABIC/$arabic/" "$here/persian_zwnj.html" >"$tmp/persian_zwnj_$face.html"
  chromium --headless --no-sandbox --disable-gpu --no-first-run --no-pdf-header-footer \
    --user-data-dir="$(mktemp -d)" \
    --print-to-pdf="$tmp/persian_zwnj_${face}_chromium.pdf" "file://$tmp/persian_zwnj_$face.html" 2>/dev/null
  qpdf --object-streams=generate --recompress-flate --compression-level=9 \
    "$tmp/persian_zwnj_${face}_chromium.pdf" "$here/persian_zwnj_${face}_chromium.pdf"
done
