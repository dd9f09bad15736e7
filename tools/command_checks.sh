# The checks of the command tests, sourced by them: `check WHAT COMMAND...`
# counts failures in $fails; the script ends with `checks_done`.
fails=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok   $what"; else echo "FAIL $what"; fails=$((fails + 1)); fi
}
has() { grep -qF -- "$2" "$1"; }
# run STATUS OUT ERR command...: runs the command, checks its exit status.
run() {
  local want=$1 out=$2 err=$3; shift 3
  local got=0
  "$@" > "$out" 2> "$err" < /dev/null || got=$?
  [ "$got" -eq "$want" ] || { echo "     exit $got, wanted $want: $* ($(head -c 300 "$err"))"; return 1; }
}
checks_done() {
  if [ "$fails" -gt 0 ]; then
    echo "$fails check(s) failed"
    exit 1
  fi
}
