#!/bin/sh
# The Word 2010 page without its structure tree (qpdf): the catalog's
# /StructTreeRoot and /MarkInfo dropped, the rest as it was.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d "$PWD/untag.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
qpdf --qdf --object-streams=disable word2010_headings_tables_p3.pdf "$tmp/untag.qdf"
/usr/bin/python3 - "$tmp/untag.qdf" <<'PY'
import re, sys
s = open(sys.argv[1], 'rb').read()
s = re.sub(rb'/StructTreeRoot \d+ 0 R', b'', s)
s = re.sub(rb'/MarkInfo <<[^>]*>>', b'', s)
open(sys.argv[1], 'wb').write(s)
PY
fix-qdf < "$tmp/untag.qdf" > "$tmp/untag2.qdf"
qpdf --object-streams=generate --compress-streams=y "$tmp/untag2.qdf" word2010_headings_tables_p3_untagged.pdf
