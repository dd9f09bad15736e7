#!/usr/bin/env bash
# The OstrelPreview executable's command line: its exit statuses and usage.
set -euo pipefail
preview=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
export OSTREL_APPEARANCE=light
. "$(dirname "$0")/../../tools/command_checks.sh"

printf '# Hello\n' > "$work/doc.md"
: > "$work/empty.docx"
printf '%%PDF-1.4\n' > "$work/paper.pdf"
mkfifo "$work/pipe.md"

check "a preview exits 0" run 0 "$work/o" "$work/e" "$preview" "$work/doc.md" -o "$work/doc.html"
check "and writes the page" has "$work/doc.html" "<h1>Hello</h1>"
check "to standard output without -o" run 0 "$work/stdout.html" "$work/e" "$preview" "$work/doc.md"
check "the same page" cmp -s "$work/doc.html" "$work/stdout.html"

# name, message: each failure page exits 1 and says why, also on standard error.
while IFS='|' read -r name message; do
  check "$name exits 1" run 1 "$work/o" "$work/fail.err" timeout 20 "$preview" "$work/$name" -o "$work/fail.html"
  check "$name still writes the page" has "$work/fail.html" "<h1>Preview unavailable</h1>"
  check "$name says why" has "$work/fail.html" "<p>$message</p>"
  check "$name says why on standard error" has "$work/fail.err" "$message"
done <<'CASES'
missing.md|This file does not exist.
pipe.md|This is not a regular file and cannot be previewed.
empty.docx|This document is empty.
paper.pdf|This file format is not supported.
CASES
check "one failed page among good ones exits 1" run 1 "$work/o" "$work/e" "$preview" "$work/doc.md" "$work/missing.md"

# Settings that cannot be used are told on standard error, once per run.
mkdir -p "$XDG_CONFIG_HOME/ostrel/defaults"
printf '{"theme.override.slug": "nrod"}\n' > "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"
check "an unknown theme in the settings still previews" run 0 "$work/o" "$work/theme.err" "$preview" "$work/doc.md" "$work/doc.md"
check "and says so once" test "$(cat "$work/theme.err")" = \
  "OstrelPreview: warning: unknown theme \"nrod\" in $XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json; using the default theme"
printf 'theme = nord\n' > "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"
check "a settings file that is not JSON still previews" run 0 "$work/o" "$work/json.err" "$preview" "$work/doc.md"
check "and says why" has "$work/json.err" "OstrelPreview: warning: ignoring $XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json: not valid JSON"
rm "$XDG_CONFIG_HOME/ostrel/defaults/group.app.ostrel.json"
check "an unknown OSTREL_APPEARANCE still previews" run 0 "$work/o" "$work/env.err" env OSTREL_APPEARANCE=drak "$preview" "$work/doc.md"
check "and says so" has "$work/env.err" "OstrelPreview: warning: unknown OSTREL_APPEARANCE \"drak\"; using the light appearance"

check "--help exits 0" run 0 "$work/help.txt" "$work/e" "$preview" --help
check "with the usage on standard output" has "$work/help.txt" "usage: OstrelPreview FILE... | FILE -o OUT.html"
check "-h is --help" run 0 "$work/o" "$work/e" "$preview" -h
check "--help is not a file name" test ! -e "$work/--help"
check "an unknown option exits 2" run 2 "$work/o" "$work/unknown.err" "$preview" "$work/doc.md" --colour
check "and is named" has "$work/unknown.err" "unknown option: --colour"
check "with the usage" has "$work/unknown.err" "usage: OstrelPreview"
check "-o without a name exits 2" run 2 "$work/o" "$work/e" "$preview" "$work/doc.md" -o
check "no file exits 2" run 2 "$work/o" "$work/e" "$preview"

checks_done
