#!/bin/sh
# The three-page XeLaTeX package manual whose pages the XeTeX manual
# benchmark repeats. Needs XeLaTeX with fontspec, metalogo, Libertinus and
# Fira (TeX Live).
set -e
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
cp "$here/xetex_manual_seed.tex" .
xelatex -interaction=batchmode xetex_manual_seed.tex >/dev/null
xelatex -interaction=batchmode xetex_manual_seed.tex >/dev/null
cp xetex_manual_seed.pdf "$here/"
