#!/usr/bin/env bash
# Makes headline_labels.pdf from headline_labels.html with headless
# Chromium's print to PDF: a news page's stories, each a box with a tight
# headline over a small capitalised category label.
# Run from anywhere; needs chromium and fonts-liberation.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium --headless --no-sandbox --disable-gpu --no-first-run --no-pdf-header-footer \
  --user-data-dir="$(mktemp -d)" --print-to-pdf="$here/headline_labels.pdf" \
  "file://$here/headline_labels.html" 2>/dev/null
