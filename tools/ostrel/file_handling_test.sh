#!/usr/bin/env bash
# The files the commands write: the input is never the output, a replaced
# file keeps its protection, --beside takes a free name even when several runs
# race for it, and -o writes through a pipe. Root may write any file, so the
# checks run as nobody when started as root.
# usage: file_handling_test.sh OSTREL OSTRELPREVIEW SOURCE_DIR
set -euo pipefail
ostrel=$1 preview=$2 src=$3

if [ "$(id -u)" -eq 0 ] && [ -z "${OSTREL_FILE_TEST_WORK:-}" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Only root may give a replaced file back to its owner.
  printf 'a,b\n1,2\n' > "$work/owned.csv"
  printf 'old\n' > "$work/owned.md"
  chown nobody:nogroup "$work/owned.md"
  chmod 600 "$work/owned.md"
  "$ostrel" convert "$work/owned.csv" -o "$work/owned.md"
  if [ "$(stat -c '%U:%G %a' "$work/owned.md")" != "nobody:nogroup 600" ] || ! grep -q '| a | b |' "$work/owned.md"; then
    echo "FAIL root's replacement keeps owner, group and mode: $(stat -c '%U:%G %a' "$work/owned.md")"
    exit 1
  fi
  echo "ok   root's replacement keeps owner, group and mode"
  rm -f "$work/owned.csv" "$work/owned.md"
  chown nobody:nogroup "$work"
  if ! setpriv --reuid=nobody --regid=nogroup --clear-groups true 2>/dev/null ||
    ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$ostrel" -a -x "$preview" -a -r "$src"; then
    echo "skipped: cannot run the commands as nobody (setpriv, or the build is not readable to nobody)"
    exit 77
  fi
  OSTREL_FILE_TEST_WORK=$work setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$0" "$@"
  exit
fi

work=${OSTREL_FILE_TEST_WORK:-}
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache
export OSTREL_APPEARANCE=light
. "$(dirname "$0")/../command_checks.sh"
mode_is() { [ "$(stat -c %a "$1")" = "$2" ] || { echo "     mode $(stat -c %a "$1"), wanted $2: $1"; return 1; }; }

mkdir "$work/in"
cd "$work/in"
printf '# Hello\n' > doc.md
cp "$src/importer/tests/data/ooxml/report.docx" report.docx
printf 'a,b\n1,2\n' > data.csv

# Input as output, for every command and every way of naming the input.
# form: how -o names the input (same path, ./path, symbolic link, hard link).
for input in doc.md report.docx; do
  cp "$input" "$work/keep"
  ln -sf "$input" sym."$input"
  ln -f "$input" hard."$input"
  for form in "$work/in/$input" "./$input" "sym.$input" "hard.$input"; do
    for command in "$ostrel preview" "$ostrel convert" "$preview"; do
      what="${command##*/} $input -o $form"
      # shellcheck disable=SC2086
      check "$what is refused" run 1 "$work/o" "$work/self.err" $command "$input" -o "$form"
      check "$what says why" has "$work/self.err" "refusing to write over the input file"
      check "$what keeps the input" cmp -s "$input" "$work/keep"
    done
  done
  rm -f sym."$input" hard."$input"
done

# An existing output keeps its mode; one the user may not write is refused.
# command|mode|exit: the mode stays what it was either way.
if [ "$(id -u)" -ne 0 ]; then
  while IFS='|' read -r command mode want; do
    out=$work/out.file
    rm -f "$out"
    printf 'old\n' > "$out"
    chmod "$mode" "$out"
    what="${command##*/} -o over a file of mode $mode"
    # shellcheck disable=SC2086
    check "$what exits $want" run "$want" "$work/o" "$work/mode.err" $command -o "$out"
    check "$what keeps the mode" mode_is "$out" "$mode"
    if [ "$want" -eq 0 ]; then
      check "$what replaces it" test "$(cat "$out")" != old
    else
      check "$what leaves it as it was" test "$(cat "$out")" = old
      check "$what gives the system's reason" has "$work/mode.err" "Permission denied"
    fi
  done <<CASES
$ostrel convert data.csv|600|0
$ostrel convert data.csv|640|0
$ostrel convert data.csv|444|1
$ostrel preview doc.md|600|0
$ostrel preview doc.md|444|1
$preview doc.md|640|0
$preview doc.md|444|1
CASES
  chmod 644 "$work/out.file"

  mkdir "$work/locked"
  cp data.csv "$work/locked/data.csv"
  chmod 555 "$work/locked"
  check "--beside in a read-only folder exits 1" run 1 "$work/o" "$work/locked.err" "$ostrel" convert "$work/locked/data.csv" --beside
  check "with a sentence of its own and the system's reason" \
    has "$work/locked.err" "ostrel: could not write the Markdown beside $work/locked/data.csv: Permission denied"
  check "and writes nothing" test "$(ls -A "$work/locked")" = data.csv
  chmod 755 "$work/locked"
else
  echo "skipped: the permission cases need an unprivileged user"
fi

# Several runs on one base name at once: each takes a name of its own.
for round in 1 2 3; do
  dir=$work/beside$round
  mkdir "$dir"
  cp data.csv "$dir/Report.csv"
  cp report.docx "$dir/Report.docx"
  cp "$src/importer/tests/formats/odf/data/report.odt" "$dir/Report.odt"
  cp "$src/importer/tests/formats/rtf/data/libreoffice.rtf" "$dir/Report.rtf"
  pids=()
  for i in 1 2 3; do
    for ext in csv docx odt rtf; do
      "$ostrel" convert "$dir/Report.$ext" --beside 2> "$dir/err.$ext.$i" &
      pids+=($!)
    done
  done
  failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
  check "round $round: every parallel --beside run succeeds" test "$failed" -eq 0
  check "round $round: each with a name of its own" test "$(find "$dir" -name '*.md' | wc -l)" -eq 12
  check "round $round: and says which" test "$(cat "$dir"/err.* | grep -c '^wrote ')" -eq 12
done

# Pipes and devices named by path are written in place.
"$ostrel" convert data.csv > "$work/direct.md"
check "-o /dev/stdout into a pipe" test "$("$ostrel" convert data.csv -o /dev/stdout | cat)" = "$(cat "$work/direct.md")"
check "-o /dev/fd/1 into a pipe" test "$("$ostrel" convert data.csv -o /dev/fd/1 | cat)" = "$(cat "$work/direct.md")"
printf 'kept\n' > "$work/notes.md"
"$ostrel" convert data.csv -o /dev/stdout >> "$work/notes.md"
check "-o /dev/stdout appended to a file keeps what it held" \
  test "$(cat "$work/notes.md")" = "$(printf 'kept\n'; cat "$work/direct.md")"
check "-o >(command)" run 0 "$work/o" "$work/e" "$ostrel" convert data.csv -o >(cat > "$work/substituted.md")
for _ in $(seq 50); do cmp -s "$work/substituted.md" "$work/direct.md" && break; sleep 0.1; done
check "writes through it" cmp -s "$work/substituted.md" "$work/direct.md"
"$preview" doc.md > "$work/direct.html"
check "OstrelPreview -o /dev/stdout into a pipe" \
  test "$("$preview" doc.md -o /dev/stdout | cat)" = "$(cat "$work/direct.html")"
check "-o /dev/null writes nothing anywhere" run 0 "$work/o" "$work/e" "$ostrel" convert data.csv -o /dev/null
check "-o /dev/zero is refused" run 1 "$work/o" "$work/zero.err" "$ostrel" convert data.csv -o /dev/zero
check "as not a regular file" has "$work/zero.err" "could not write /dev/zero: not a regular file"
check "by OstrelPreview too" run 1 "$work/o" "$work/e" "$preview" doc.md -o /dev/zero

check "-o=FILE is -o FILE" run 0 "$work/o" "$work/e" "$ostrel" convert data.csv -o="$work/eq.md"
check "and writes it" cmp -s "$work/eq.md" "$work/direct.md"
check "-o= without a name is a usage error" run 2 "$work/o" "$work/e" "$ostrel" convert data.csv -o=

check "no temporary file is left anywhere" test -z "$(find "$work" -name '.ostrel-*')"

checks_done
