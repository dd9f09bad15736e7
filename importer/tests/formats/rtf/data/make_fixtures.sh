#!/bin/sh
# Regenerates the LibreOffice-made RTF fixture from its HTML source.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to rtf:"Rich Text Format" --outdir "$tmp" libreoffice_source.html >/dev/null
cp "$tmp/libreoffice_source.rtf" libreoffice.rtf
rm -rf "$tmp"
# libreoffice-bullets.rtf: LibreOffice's reading of the hand-written
# pandoc-shape.rtf, saved again as RTF (bullets become \u8226 and \tab).
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to rtf:"Rich Text Format" --outdir "$tmp" pandoc-shape.rtf >/dev/null
cp "$tmp/pandoc-shape.rtf" libreoffice-bullets.rtf
rm -rf "$tmp"
