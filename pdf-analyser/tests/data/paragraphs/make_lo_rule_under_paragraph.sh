#!/bin/sh
# Remakes lo_rule_under_paragraph*.pdf: pandoc's DOCX of
# lo_rule_under_paragraph.md (pandoc's Markdown, for the underline) through
# Writer: a paragraph ruled underneath, a list of Arabic names under the rule,
# and a paragraph with underlined and struck words over its wraps. In
# Writer's default face (Noto Serif), then in DejaVu Serif and Noto Sans.
# Needs pandoc and soffice.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pandoc -f markdown -t docx -o "$tmp/lo_rule_under_paragraph.docx" lo_rule_under_paragraph.md
soffice --headless --convert-to pdf --outdir "$tmp" "$tmp/lo_rule_under_paragraph.docx" >/dev/null 2>&1
cp "$tmp/lo_rule_under_paragraph.pdf" .
../make_docx_face_prints.py lo_rule_under_paragraph.md lo_rule_under_paragraph -f markdown
