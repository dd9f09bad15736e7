#!/bin/sh
# Prints invoice.html through dompdf (Debian php-dompdf) and htmldoc.
# Run from this folder: sh make_html_invoices.sh
set -eu
php make_dompdf_invoice.php invoice.html invoice_dompdf.pdf
htmldoc --webpage -t pdf14 --quiet --no-embedfonts --no-title -f invoice_htmldoc.pdf invoice.html
