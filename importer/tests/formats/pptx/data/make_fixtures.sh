#!/bin/sh
# Rebuilds untitled.pptx (slides without a title placeholder)
# from untitled.fodp with LibreOffice Impress (not needed to run the tests).
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
for ext in pptx; do
  soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to $ext --outdir . untitled.fodp >/dev/null
done
rm -rf "$tmp"
