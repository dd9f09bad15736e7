#!/usr/bin/env bash
# Makes the right-to-left fixtures with European digits: rtl_dates_chromium.pdf
# (headless Chromium, one glyph per show), rtl_dates_libreoffice.pdf (soffice
# from rtl_dates.fodt), rtl_fallback_digits.pdf (soffice from
# rtl_fallback_digits.fodt: Hebrew in a font without digits, which LibreOffice
# sets in a fallback font, the dashes of the dates in the gaps of the figures),
# rtl_glyphs.pdf (make_rtl_glyphs.py) and rtl_backmoves.pdf
# (make_rtl_backmoves.py). Needs chromium, LibreOffice,
# python3-reportlab and the Noto Sans Arabic/Hebrew and DejaVu fonts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --print-to-pdf="$here/rtl_dates_chromium.pdf" "file://$here/rtl_dates.html" 2>/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
soffice --headless --convert-to pdf --outdir "$tmp" "$here/rtl_dates.fodt" >/dev/null
cp "$tmp/rtl_dates.pdf" "$here/rtl_dates_libreoffice.pdf"
soffice --headless --convert-to pdf --outdir "$here" "$here/rtl_fallback_digits.fodt" >/dev/null
/usr/bin/python3 "$here/make_rtl_glyphs.py"
/usr/bin/python3 "$here/make_rtl_backmoves.py"
