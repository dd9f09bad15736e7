#!/bin/sh
# Rebuilds abiword.rtf from abiword_source.html with AbiWord (its hyperlink
# result is written as "{\*\fldrslt ...}").
set -e
cd "$(dirname "$0")"
abiword --to=rtf abiword_source.html -o abiword.rtf
