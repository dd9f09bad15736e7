#!/bin/sh
# Remakes the layout fixtures: LibreOffice, reportlab and pdfTeX output.
set -e
cd "$(dirname "$0")"
/usr/bin/python3 make_report.py
soffice --headless --convert-to pdf report.fodt >/dev/null
rm -f report.fodt
/usr/bin/python3 make_invoice.py
/usr/bin/python3 make_panels.py
pdflatex -interaction=batchmode article.tex >/dev/null
rm -f article.aux article.log
