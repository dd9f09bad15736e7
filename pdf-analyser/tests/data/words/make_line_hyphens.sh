#!/usr/bin/env bash
# Makes line_hyphens_{dejavu,liberation}_chromium.pdf and
# line_hyphens_libreoffice.pdf from line_hyphens.html: paragraphs, list
# items and a heading in a narrow measure, each with a hyphen and a space
# inside its first line ("huur- of lease", "них- помазанник", "Ost- und")
# and words broken at soft hyphens at their lines' ends. Run from anywhere;
# needs chromium, soffice, fonts-dejavu, fonts-liberation2 and qpdf.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
for face in dejavu liberation; do
  case $face in
    dejavu) family="'DejaVu Serif'" ;;
    liberation) family="'Liberation Sans'" ;;
  esac
  sed "s/FACE/$family/" "$here/line_hyphens.html" >"$tmp/line_hyphens_$face.html"
  chromium --headless --no-sandbox --disable-gpu --no-first-run --no-pdf-header-footer \
    --user-data-dir="$(mktemp -d)" \
    --print-to-pdf="$tmp/line_hyphens_${face}_chromium.pdf" "file://$tmp/line_hyphens_$face.html" 2>/dev/null
done
sed "s/FACE/'DejaVu Sans'/" "$here/line_hyphens.html" >"$tmp/line_hyphens.html"
soffice --headless --convert-to pdf:writer_web_pdf_Export --outdir "$tmp" "$tmp/line_hyphens.html" >/dev/null
mv "$tmp/line_hyphens.pdf" "$tmp/line_hyphens_libreoffice.pdf"
for f in line_hyphens_dejavu_chromium line_hyphens_liberation_chromium line_hyphens_libreoffice; do
  qpdf --object-streams=generate --recompress-flate --compression-level=9 "$tmp/$f.pdf" "$here/$f.pdf"
done
