#!/bin/sh
# Regenerates readings-libreoffice.docx, LibreOffice's Word export of
# readings.fodt (Japanese words with their readings as ruby). Needs
# LibreOffice (not part of the build).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to docx:"MS Word 2007 XML" --outdir "$tmp" readings.fodt >/dev/null
cp "$tmp/readings.docx" readings-libreoffice.docx
rm -rf "$tmp"
