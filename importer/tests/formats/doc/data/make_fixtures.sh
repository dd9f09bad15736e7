#!/bin/sh
# Regenerates the LibreOffice-made Word 97 fixture from its HTML source.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to doc:"MS Word 97" --outdir "$tmp" libreoffice_source.html >/dev/null
cp "$tmp/libreoffice_source.doc" libreoffice.doc
rm -rf "$tmp"
