#!/usr/bin/env bash
# Makes the slides with white text on pictures and gradients:
# - slide_photo.chromium.pdf: Chromium's print of slide_photo.html, a white
#   title and subtitle over a CSS background photo;
# - white_text_deck.impress.pdf: LibreOffice Impress's export of
#   white_text_deck.fodp, three slides of white text on a linear gradient
#   (painted with `sh` in a clip), a photo and a radial gradient (painted as
#   rings of filled polygons). The deck is the shared sample white-text-deck.fodp
#   with the radial gradient's steps set to 32, to keep the file small.
# The photos come from make_photo.py. Needs python3-pil, chromium and
# LibreOffice. Run from anywhere; writes next to itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/make_photo.py" "$work/slide_photo.jpg" 400 225
/usr/bin/python3 "$here/make_photo.py" "$work/deck_photo.png" 96 54
cp "$here/slide_photo.html" "$here/white_text_deck.fodp" "$work/"
cd "$work"
chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --print-to-pdf="$work/slide_photo.chromium.pdf" slide_photo.html 2>/dev/null
soffice --headless --convert-to pdf white_text_deck.fodp >/dev/null
cp slide_photo.chromium.pdf "$here/"
cp white_text_deck.pdf "$here/white_text_deck.impress.pdf"
