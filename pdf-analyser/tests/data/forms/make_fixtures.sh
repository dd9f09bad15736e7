#!/usr/bin/env bash
# Makes the filled-form fixtures: a pdf-lib form (needs node and the npm
# package pdf-lib, e.g. installed under a scratch folder given as
# NODE_PATH), a reportlab form (python3-reportlab) and the same reportlab
# form with one value changed by pdftk (once with appearances made, once
# asking the viewer to make them), and a LibreOffice Writer form exported
# with its fields (soffice, python3-uno), and an invoice with text typed onto
# it as free-text annotations (python3 alone). Run from anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
node "$here/service_form.js" "$here/service_pdflib.pdf" 12
node "$here/service_form.js" "$here/service_pdflib_auto.pdf"
/usr/bin/python3 "$here/order_form.py" "$here/order_reportlab.pdf"
cat > "$work/fill.fdf" <<'FDF'
%FDF-1.2
1 0 obj << /FDF << /Fields [ << /T (qty) /V (5 units) >> ] >> >> endobj
trailer << /Root 1 0 R >>
%%EOF
FDF
pdftk "$here/order_reportlab.pdf" fill_form "$work/fill.fdf" output "$here/order_pdftk.pdf"
pdftk "$here/order_reportlab.pdf" fill_form "$work/fill.fdf" output "$here/order_pdftk_need.pdf" need_appearances
/usr/bin/python3 "$here/visit_form.py" "$here/visit_libreoffice.pdf"
/usr/bin/python3 "$here/typed_invoice.py" "$here/typed_invoice.pdf"
