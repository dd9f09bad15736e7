#!/usr/bin/env bash
# Makes the right-to-left and CJK+Latin print fixtures: rtl_mixed.html and
# cjk_latin.html printed by headless Chromium and by LibreOffice, each in two
# faces (Noto, and DejaVu Sans / Noto Sans Mono CJK for the second). Needs
# chromium, LibreOffice and the Noto and DejaVu fonts.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
make() {  # source stem, face tag, CSS font family
  sed "s/FACE/$3/" "$here/$1.html" >"$tmp/$1_$2.html"
  chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
    --print-to-pdf="$here/$1_$2_chromium.pdf" "file://$tmp/$1_$2.html" 2>/dev/null
  soffice --headless --infilter="HTML (StarWriter)" --convert-to pdf:writer_pdf_Export --outdir "$tmp" "$tmp/$1_$2.html" >/dev/null
  cp "$tmp/$1_$2.pdf" "$here/$1_$2_libreoffice.pdf"
}
make rtl_mixed noto "'Noto Sans Hebrew','Noto Naskh Arabic',sans-serif"
make rtl_mixed dejavu "'DejaVu Sans'"
make cjk_latin noto "'Noto Sans CJK JP','Noto Sans CJK KR',sans-serif"
make cjk_latin mono "'Noto Sans Mono CJK JP','DejaVu Sans'"
