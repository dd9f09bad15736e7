#!/usr/bin/env bash
# Makes the fixtures of pages whose text decodes and must not be sent to OCR:
# Chromium prints of a client list (names, contract numbers, dates) of 30 and
# 300 rows (page 2 kept), the 30 rows again with each ToUnicode stream
# replaced by the name /Identity-H, a reportlab chart of 1,500 markers, a
# reportlab page of German mathematics; every file recompressed. The pages of
# handed-over samples (see ORIGIN.md) are committed as they were copied and
# cut, and are not made again. Run it from anywhere; it writes next to itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
small() { qpdf --object-streams=generate --recompress-flate --compression-level=9 "$1" "$work/small.pdf" && mv "$work/small.pdf" "$1"; }
chrome() {
  chromium --headless --disable-gpu --no-sandbox --no-first-run --disable-background-networking \
    --user-data-dir="$work/profile" --no-pdf-header-footer --print-to-pdf="$2" "$1" 2>/dev/null
}
for rows in 30 300; do
  /usr/bin/python3 "$here/make_client_list.py" "$rows"
  chrome "client-list-$rows.html" "client-list-$rows.pdf"
done
cp client-list-30.pdf "$here/client_list_30.chromium.pdf"
qpdf --empty --pages client-list-300.pdf 2 -- --object-streams=generate "$here/client_list_300_p2.chromium.pdf"
# Every ToUnicode entry becomes the name /Identity-H (as an iText invoice writes it).
qpdf --qdf --object-streams=disable client-list-30.pdf qdf.pdf
sed -E 's#/ToUnicode [0-9]+ 0 R#/ToUnicode /Identity-H#' qdf.pdf > named.pdf
fix-qdf named.pdf > fixed.pdf
qpdf --object-streams=generate fixed.pdf "$here/client_list_tounicode_name.chromium.pdf"
/usr/bin/python3 "$here/make_scatter.py" "$here/scatter_markers.reportlab.pdf"
/usr/bin/python3 "$here/make_maths_de.py" "$here/maths_de.reportlab.pdf"
for f in client_list_30.chromium client_list_300_p2.chromium client_list_tounicode_name.chromium \
  scatter_markers.reportlab maths_de.reportlab; do small "$here/$f.pdf"; done
