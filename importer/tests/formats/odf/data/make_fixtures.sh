#!/bin/sh
# Rebuilds the OpenDocument fixtures from the flat XML sources beside this
# script with LibreOffice (not needed to run the tests).
set -e
cd "$(dirname "$0")"
for f in *.fodt *.fods *.fodp; do
  [ -e "$f" ] || continue
  case "$f" in
    *.fodt) ext=odt ;;
    *.fods) ext=ods ;;
    *.fodp) ext=odp ;;
  esac
  soffice --headless --convert-to "$ext" --outdir . "$f"
done
# untitled.odp: Impress's own reading of the PPTX fixture whose first slides
# have no title placeholder.
tmp=$(mktemp -d)
soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to odp --outdir . ../../pptx/data/untitled.pptx
rm -rf "$tmp"
# embedded-objects.odt/.odp: odfpy (make_embedded_objects.py); the lo- copies
# are LibreOffice's own saving of them.
/usr/bin/python3 make_embedded_objects.py
tmp=$(mktemp -d)
mkdir -p "$tmp/out"
for f in embedded-objects.odt embedded-objects.odp; do
  soffice --headless -env:UserInstallation=file://$tmp/profile --convert-to "${f##*.}" --outdir "$tmp/out" "$f"
  mv "$tmp/out/$f" "lo-$f"
done
rm -rf "$tmp"
# headings-inside-lists.odt: cut from OpenOffice.org 2's file of the
# OpenDocument v1.1 standard, whose numbered headings stand inside lists
# (make_headings_inside_lists.py; the source is not kept here).
