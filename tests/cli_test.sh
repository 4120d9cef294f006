#!/usr/bin/env bash
# quorvex-payload as a publisher uses it: exit codes, messages and the extract output.
# Usage: cli_test.sh RUNNER TOOL MAKE_TEST_ARCHIVE SAMPLE WORKDIR   (RUNNER "" = run directly)
set -uo pipefail
runner=$1 tool=$2 make_archive=$3 sample=$4 work=$5
rm -rf "$work" && mkdir -p "$work"
"$make_archive" "$work/broken.zip" || { echo "cannot make the broken archive"; exit 1; }

# Paths as the program sees them: Wine maps Z: to the Linux root.
arg() { if [ -n "$runner" ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi; }
run() { if [ -n "$runner" ]; then "$runner" "$tool" "$@"; else "$tool" "$@"; fi; }

failures=0
expect() {  # expect DESCRIPTION WANTED_STATUS GOT_STATUS
  if [ "$2" != "$3" ]; then echo "FAIL: $1: exit status $3, wanted $2"; failures=$((failures + 1)); fi
}
contains() {  # contains DESCRIPTION TEXT NEEDLE
  if ! grep -qF -- "$3" <<<"$2"; then echo "FAIL: $1: no \"$3\" in:"; echo "$2"; failures=$((failures + 1)); fi
}

out=$(run check "$(arg "$sample")" 2>&1 | tr -d '\r'); status=${PIPESTATUS[0]}
expect "check of the sample" 0 "$status"

out=$(run check "$(arg "$work/broken.zip")" 2>&1 | tr -d '\r'); status=${PIPESTATUS[0]}
expect "check of a broken archive" 1 "$status"
contains "check names the entry and the method" "$out" 'entry 1 "QuorvexV2.4 Final Edition/odd.bin": method 12'
contains "check reports every rule" "$out" 'the main executable "QuorvexV2.4 Final Edition/Quorvex.exe" is missing'

for args in "" "check" "extract $(arg "$sample")" "unpack a b" "check a b"; do
  # shellcheck disable=SC2086
  out=$(run $args 2>&1 | tr -d '\r'); status=${PIPESTATUS[0]}
  expect "arguments '$args'" 2 "$status"
  contains "usage for '$args'" "$out" "usage: quorvex-payload"
done

out=$(run extract "$(arg "$sample")" "$(arg "$work/install")" | tr -d '\r'); status=${PIPESTATUS[0]}
expect "extract of the sample" 0 "$status"
wanted=$(printf '%s\n' 0 7 15 23 30 38 46 53 61 69 76 84 92 100 "result: 1")
[ "$out" = "$wanted" ] || { echo "FAIL: extract printed:"; echo "$out"; failures=$((failures + 1)); }
files=$(find "$work/install" -type f | wc -l); folders=$(find "$work/install" -mindepth 1 -type d | wc -l)
[ "$files" = 11 ] && [ "$folders" = 2 ] || { echo "FAIL: $folders folders and $files files"; failures=$((failures + 1)); }

out=$(run extract "$(arg "$work/missing.zip")" "$(arg "$work/t")" | tr -d '\r'); status=${PIPESTATUS[0]}
expect "extract of a missing archive" 1 "$status"
[ "$out" = "$(printf '0\nresult: -1')" ] || { echo "FAIL: missing archive printed: $out"; failures=$((failures + 1)); }

rm -rf "$work"
[ "$failures" = 0 ] && echo "all command-line checks passed"
exit "$failures"
