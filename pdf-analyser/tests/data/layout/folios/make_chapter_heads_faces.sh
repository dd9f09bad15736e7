#!/bin/sh
# Chromium prints of the four-chapter report (each chapter on a new page, its
# heading numbered by a CSS counter in a box before the title, no header or
# footer) in two faces: chapter_heads_chromium_dejavu_serif.pdf and
# chapter_heads_chromium_noto_sans.pdf. Needs chromium.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for face in "DejaVu Serif" "Noto Sans"; do
  name=chapter_heads_chromium_$(echo "$face" | tr 'A-Z ' 'a-z_')
  {
    printf '<!doctype html><meta charset="utf-8"><style>\n'
    printf "body{font-family:'%s';font-size:11pt;counter-reset:c}\n" "$face"
    printf 'h1{counter-increment:c;font-size:16pt;break-before:page}\nh1:first-of-type{break-before:auto}\n'
    printf 'h1::before{content:counter(c);display:inline-block;width:1.6em}\n</style>\n'
    for t in Introduction Methods Results Discussion; do
      echo "<h1>$t</h1>"
      for p in 1 2 3; do
        echo "<p>This chapter describes the work done in the year and the plans for the next one. Each section ends with the figures the board asked for at its last meeting, set out as the board asked.</p>"
      done
    done
  } > "$tmp/$name.html"
  chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer --user-data-dir="$tmp/profile" \
    --print-to-pdf="$tmp/$name.pdf" "$tmp/$name.html" 2>/dev/null
  cp "$tmp/$name.pdf" .
done
