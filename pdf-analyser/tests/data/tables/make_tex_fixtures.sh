#!/bin/sh
# Makes the pdfTeX table fixture. Needs pdflatex with booktabs
# (texlive-latex-base, texlive-latex-recommended); not used by the build.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
cp tex_tabular.tex "$tmp/"
(cd "$tmp" && pdflatex -interaction=nonstopmode tex_tabular.tex >/dev/null)
cp "$tmp/tex_tabular.pdf" .
rm -rf "$tmp"
