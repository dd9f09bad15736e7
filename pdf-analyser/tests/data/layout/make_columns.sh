#!/bin/sh
# Remakes the column fixtures from the sources that make_columns.py writes:
# chromium_columns.pdf (headless Chromium, CSS columns), gs_columns.pdf
# (LaTeX two-column through dvips and Ghostscript's ps2pdf) and
# newsletter.pdf (LibreOffice, a three-column section).
# Needs python3, chromium, latex, dvips, ghostscript and soffice.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
here=$(pwd)
(cd "$tmp" && /usr/bin/python3 "$here/make_columns.py")
chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --print-to-pdf="$here/chromium_columns.pdf" "file://$tmp/columns.html" 2>/dev/null
(cd "$tmp" && latex -interaction=batchmode columns.tex >/dev/null && dvips -q columns.dvi -o columns.ps &&
  ps2pdf columns.ps "$here/gs_columns.pdf")
soffice --headless --convert-to pdf --outdir "$here" "$tmp/newsletter.fodt" >/dev/null
