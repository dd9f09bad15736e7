#!/bin/sh
# Regenerates the LibreOffice-made PowerPoint 97 fixture from the OOXML slides fixture.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to ppt:"MS PowerPoint 97" --outdir "$tmp" ../../../data/ooxml/slides.pptx >/dev/null
cp "$tmp/slides.ppt" libreoffice.ppt
rm -rf "$tmp"
