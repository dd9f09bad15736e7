#!/usr/bin/env bash
# Makes links.pdf from links.html with headless Chromium's print to PDF.
# Run from anywhere; needs chromium.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
chromium --headless --no-sandbox --disable-gpu --no-pdf-header-footer \
  --print-to-pdf="$here/links.pdf" "file://$here/links.html" 2>/dev/null
