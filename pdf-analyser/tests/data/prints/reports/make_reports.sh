#!/usr/bin/env bash
# Prints numbered.md and numbered_rtl.md as numbered reports: pandoc's DOCX
# with --number-sections (numbered_rtl.md with dir=rtl) through LibreOffice
# Writer. Needs pandoc and soffice.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f gfm -t docx --number-sections "$here/numbered.md" -o "$tmp/numbered.docx"
pandoc -f gfm -t docx --number-sections -M dir=rtl "$here/numbered_rtl.md" -o "$tmp/numbered_rtl.docx"
for n in numbered numbered_rtl; do
  soffice "-env:UserInstallation=file://$tmp/profile" --headless --convert-to pdf --outdir "$tmp" "$tmp/$n.docx" >/dev/null
  cp "$tmp/$n.pdf" "$here/$n.libreoffice-report.pdf"
done
