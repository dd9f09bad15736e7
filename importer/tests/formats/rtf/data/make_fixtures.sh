#!/bin/sh
# Regenerates the LibreOffice-made RTF fixture from its HTML source.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to rtf:"Rich Text Format" --outdir "$tmp" libreoffice_source.html >/dev/null
cp "$tmp/libreoffice_source.rtf" libreoffice.rtf
rm -rf "$tmp"
