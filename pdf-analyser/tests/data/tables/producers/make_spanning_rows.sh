#!/bin/sh
# Rebuilds the spanning-row and minutes fixtures: reportlab through
# make_spanning_rows.py, the HTML pages through Chromium and LibreOffice
# Writer/Web (its first page comes out blank: the second is kept).
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_spanning_rows.py
tmp=$(mktemp -d)
for page in spanning_rows minutes; do
  chromium --headless --disable-gpu --no-sandbox --no-first-run --disable-background-networking \
    --user-data-dir="$tmp/profile" --no-pdf-header-footer --print-to-pdf="chromium_$page.pdf" "$page.html"
done
for page in spanning_rows_grid minutes; do
  soffice --headless --convert-to pdf --outdir "$tmp" "$page.html"
done
qpdf "$tmp/spanning_rows_grid.pdf" --pages . 2 -- lo_spanning_rows.pdf
qpdf "$tmp/minutes.pdf" --pages . 2 -- lo_minutes.pdf
rm -rf "$tmp"
