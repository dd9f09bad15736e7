#!/bin/sh
# Remakes lo_taller_rows*.pdf: pandoc's DOCX of lo_taller_rows.md through
# Writer, its inline SVG cells taken out as the round trip takes them out,
# which leaves those rows set lower than the table's pitch. Beside it, a
# plain table followed by short lines that are no rows of it. Printed in
# Writer's default face (Noto Serif), then in DejaVu Serif and Noto Sans.
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat > "$tmp/strip.lua" <<'LUA'
function Image(el) return {} end
function RawInline(el) return {} end
function RawBlock(el) return {} end
LUA
pandoc -f gfm -t docx --lua-filter "$tmp/strip.lua" -o "$tmp/lo_taller_rows.docx" lo_taller_rows.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_taller_rows.docx" >/dev/null 2>&1
cp "$tmp/lo_taller_rows.pdf" .
../make_docx_face_prints.py lo_taller_rows.md lo_taller_rows --lua-filter "$tmp/strip.lua"
