#!/bin/sh
# pandoc writes a DOCX with one table whose header cells wrap over one to
# four lines (pandoc's DOCX table style rules the header only and sets its
# cells at the foot of the row); LibreOffice Writer prints it as
# pandoc_lo_stacked_header.pdf. Needs pandoc and soffice.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc pandoc_lo_stacked_header.md -o "$tmp/pandoc_lo_stacked_header.docx"
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/pandoc_lo_stacked_header.docx" >/dev/null 2>&1
cp "$tmp/pandoc_lo_stacked_header.pdf" .
