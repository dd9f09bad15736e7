#!/bin/sh
# Regenerates the SheetJS fixtures. Needs node and npm; SheetJS is installed
# from the npm registry into a temporary folder, not into the project.
set -eu
cd "$(dirname "$0")"
here=$(pwd)
tmp=$(mktemp -d)
(cd "$tmp" && npm init -y >/dev/null && npm install --no-audit --no-fund xlsx@0.18.5 >/dev/null)
NODE_PATH="$tmp/node_modules" node make_sheetjs_workbooks.js "$here"
rm -rf "$tmp"
