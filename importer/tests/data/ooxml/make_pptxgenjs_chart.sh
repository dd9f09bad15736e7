#!/bin/sh
# Regenerates pptxgenjs-chart.pptx and pptxgenjs-date-chart.pptx. Needs node and npm; pptxgenjs is
# installed from the npm registry into a temporary folder, not the project.
set -eu
cd "$(dirname "$0")"
here=$(pwd)
tmp=$(mktemp -d)
(cd "$tmp" && npm init -y >/dev/null && npm install --no-audit --no-fund pptxgenjs@4.0.1 >/dev/null)
NODE_PATH="$tmp/node_modules" node make_pptxgenjs_chart.js "$here"
NODE_PATH="$tmp/node_modules" node make_pptxgenjs_date_chart.js "$here"
rm -rf "$tmp"
