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

  # A link another user put in a sticky, world-writable folder: the kernel
  # refuses to follow it for root (fs.protected_symlinks), and so must the
  # writer, also when the link is swapped in while it writes.
  chmod 755 "$work"
  mkdir -m 1777 "$work/shared"
  printf 'a,b\n1,2\n' > "$work/in.csv"
  printf 'secret\n' > "$work/root-owned"
  chmod 600 "$work/root-owned"
  if [ "$(cat /proc/sys/fs/protected_symlinks 2>/dev/null)" = 1 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups ln -s "$work/root-owned" "$work/shared/planted.md"
    if "$ostrel" convert "$work/in.csv" -o "$work/shared/planted.md" 2> "$work/planted.err" ||
      [ "$(cat "$work/root-owned")" != secret ] || ! grep -q "Permission denied" "$work/planted.err"; then
      echo "FAIL a planted link is not followed: $(cat "$work/planted.err")"
      exit 1
    fi
    echo "ok   a link another user planted in a sticky folder is not followed"
    setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c '
      end=$((SECONDS + 3))
      while [ $SECONDS -lt $end ]; do
        printf "x\n" > "$1/shared/swap.md.new" && mv -f "$1/shared/swap.md.new" "$1/shared/swap.md"
        ln -sfn "$1/root-owned" "$1/shared/swap.md"
      done' swapper "$work" &
    swapper=$!
    for _ in $(seq 60); do "$ostrel" convert "$work/in.csv" -o "$work/shared/swap.md" 2>/dev/null || true; done
    wait "$swapper" || true
    if [ "$(cat "$work/root-owned")" != secret ] || [ "$(stat -c %U "$work/root-owned")" != root ]; then
      echo "FAIL a link swapped in during the writes replaced root's file"
      exit 1
    fi
    echo "ok   a link swapped in during the writes never leads to root's file"
  else
    echo "skipped: links in shared folders (fs.protected_symlinks is off on this machine)"
  fi
  rm -rf "$work/shared" "$work/in.csv" "$work/root-owned"

  # For the unprivileged run: a world-writable file of root's in a sticky folder.
  mkdir -m 1777 "$work/sticky"
  printf 'old\n' > "$work/sticky/theirs.md"
  chmod 666 "$work/sticky/theirs.md"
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

# Standard output redirected onto the input: refused before anything is
# written, as cat refuses it. redirection: how the shell opens the input.
for input in doc.md report.docx; do
  cp "$input" "$work/keep"
  for command in "$ostrel preview" "$ostrel convert" "$preview"; do
    for redirection in '>>' '1<>'; do
      what="${command##*/} $input $redirection $input"
      # shellcheck disable=SC2086
      check "$what is refused" run 1 "$work/o" "$work/self.err" \
        bash -c "exec \"\$@\" $redirection $input" redirect $command "$input"
      check "$what says why" has "$work/self.err" "refusing to write over the input file: $input"
      check "$what keeps the input" cmp -s "$input" "$work/keep"
    done
    # shellcheck disable=SC2086
    check "${command##*/} $input -o - >> $input is refused" run 1 "$work/o" "$work/e" \
      bash -c "exec \"\$@\" >> $input" redirect $command "$input" -o -
  done
done
cp report.docx "$work/keep"
check "convert --beside with standard output on the input writes beside it" run 0 "$work/o" "$work/e" \
  bash -c 'exec "$@" >> report.docx' redirect "$ostrel" convert report.docx --beside
check "and leaves the input as it was" cmp -s report.docx "$work/keep"
check "with the Markdown beside it" test -s report.md
rm -f report.md
printf 'kept\n' > "$work/other.md"
check "standard output appended to another file is fine" run 0 "$work/o" "$work/e" \
  bash -c "exec \"\$@\" >> $work/other.md" redirect "$ostrel" preview doc.md
check "and appends the page" has "$work/other.md" "<h1>Hello</h1>"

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

  # The folder takes no new file but the file may be written: written in
  # place, as the shell's > would. command|file: the folder is read-only.
  mkdir "$work/readonly"
  while IFS='|' read -r command file; do
    out=$work/readonly/$file
    printf 'old\n' > "$out"
    chmod 644 "$out"
    chmod 555 "$work/readonly"
    what="${command##*/} -o into a folder the user cannot write"
    # shellcheck disable=SC2086
    check "$what exits 0" run 0 "$work/o" "$work/ro.err" $command -o "$out"
    check "$what writes the file" test "$(head -c 3 "$out")" != old
    check "$what keeps its mode" mode_is "$out" 644
    check "$what adds nothing to the folder" test "$(ls -A "$work/readonly")" = "$file"
    chmod 755 "$work/readonly"
    rm -f "$out"
  done <<CASES
$ostrel convert data.csv|own.md
$ostrel preview doc.md|own.html
$preview doc.md|own.html
CASES
  if [ -f "$work/sticky/theirs.md" ]; then
    check "a world-writable file of another user in a sticky folder is written" \
      run 0 "$work/o" "$work/sticky.err" "$ostrel" convert data.csv -o "$work/sticky/theirs.md"
    check "in place, keeping its owner and mode" test "$(stat -c '%U %a' "$work/sticky/theirs.md")" = "root 666"
    check "with the new text" has "$work/sticky/theirs.md" "| a | b |"
    check "and nothing else in the folder" test "$(ls -A "$work/sticky")" = theirs.md
  fi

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

# Usage: one page per -o, a value for every option. command args|exit|message
while IFS='|' read -r args want message; do
  # shellcheck disable=SC2086
  check "${args/#$work\/} exits $want" run "$want" "$work/o" "$work/usage.err" $args
  [ -z "$message" ] || check "${args/#$work\/} says \"$message\"" has "$work/usage.err" "$message"
done <<CASES
$preview doc.md report.docx -o $work/two.html|2|-o takes the page of one file only
$preview -o=$work/eq.html doc.md|0|
$preview doc.md -o=|2|-o needs a file name
$ostrel preview doc.md --theme=|2|--theme needs a slug
$ostrel preview doc.md --appearance=|2|--appearance needs a value
$ostrel preview doc.md --theme|2|--theme needs a slug
CASES
check "several inputs with one -o write nothing" test ! -e "$work/two.html"
check "OstrelPreview -o=FILE writes FILE" has "$work/eq.html" "<h1>Hello</h1>"
check "an empty theme is a usage error" run 2 "$work/o" "$work/e" "$ostrel" preview doc.md --theme ""

# The input's fault is told before the output's; the permission advice only
# where permissions are the cause.
check "a missing input and an unwritable output exit 1" \
  run 1 "$work/o" "$work/both.err" "$ostrel" preview missing.docx -o "$work/nodir/x.html"
check "naming the input first" test "$(head -n 1 "$work/both.err")" = "ostrel: no such file: missing.docx"
check "and the output after it" has "$work/both.err" "could not write $work/nodir/x.html: No such file or directory"
long=$(printf 'n%.0s' $(seq 300)).docx
ln -s loop-b.md loop-a.md
ln -s loop-a.md loop-b.md
# name|reason
while IFS='|' read -r name reason; do
  for command in "$ostrel convert" "$ostrel preview"; do
    # shellcheck disable=SC2086
    check "${command##*/} ${name:0:12}... exits 1" run 1 "$work/o" "$work/read.err" $command "$name"
    check "with the system's reason" has "$work/read.err" "$reason"
    check "and no permission advice" test -z "$(grep 'Check its permissions' "$work/read.err")"
  done
done <<CASES
$long|File name too long.
loop-a.md|Too many levels of symbolic links.
CASES
rm -f loop-a.md loop-b.md

# An input that `| tee` cuts short while it is read: a message and exit 1
# (or the whole conversion, when it was read first), never a signal.
for run in 1 2 3 4 5 6 7 8; do
  for input in report.docx doc.md; do
    command=convert
    [ "$input" = doc.md ] && command=preview
    cp "$input" "$work/tee.$input"
    rm -f "$work/tee.status"
    { "$ostrel" "$command" "$work/tee.$input" 2> "$work/tee.err" || echo "$?" > "$work/tee.status"; } |
      tee "$work/tee.$input" > /dev/null
    status=$(cat "$work/tee.status" 2>/dev/null || echo 0)
    check "$command $input | tee $input (run $run) exits 0 or 1 (got $status)" test "$status" -le 1
    [ "$status" = 0 ] || check "and says why" test -s "$work/tee.err"
  done
done

# A refused file never replaces the output it was given: office text named
# .csv, a document of another family under a name, a CSV of a byte-order
# mark alone.
cp "$src/importer/tests/data/office/parens.rtf" notes-rtf.csv
cp "$src/importer/tests/data/office/parens-word2003.xml" notes-wordml.csv
cp "$src/importer/tests/data/office/parens.fodt" notes-flat.csv
cp "$src/importer/tests/formats/pdf/data/letter.pdf" letter.docx
printf '\xEF\xBB\xBF' > bom.csv
for refused in notes-rtf.csv notes-wordml.csv notes-flat.csv letter.docx bom.csv; do
  printf 'mine\n' > notes.md
  check "convert $refused -o notes.md is refused" run 1 "$work/o" "$work/e" "$ostrel" convert "$refused" -o notes.md
  check "and leaves notes.md as it was" test "$(cat notes.md)" = mine
done
check "an RTF named .csv is named" grep -q "the file is an RTF document" <("$ostrel" convert notes-rtf.csv 2>&1)
check "a BOM-only CSV is empty" test "$("$ostrel" convert bom.csv 2>&1)" = "ostrel: This document is empty."

check "no temporary file is left anywhere" test -z "$(find "$work" -name '.ostrel-*')"

checks_done
