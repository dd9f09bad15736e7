#!/bin/sh
# Writes each Markdown source of this folder as pandoc's DOCX and ODT of it;
# the tests read them back against their source. Needs pandoc (not part of
# the build).
set -e
cd "$(dirname "$0")"
for md in *.md; do
  for to in docx odt; do
    pandoc -f markdown -t $to -s "${md}" -o "${md%.md}.pandoc.$to"
  done
done
