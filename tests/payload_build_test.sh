#!/usr/bin/env bash
# The CMake way with a publisher's payload: a broken one stops the build naming the entry and
# the rule, a missing one stops the set-up, and either takes an installer built before with
# it; an empty one goes back to the sample. One tree for every step.
# Usage: payload_build_test.sh SOURCE_DIR CHECKER MAKE_TEST_ARCHIVE WORKDIR
set -uo pipefail
source_dir=$1 checker=$2 make_archive=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
"$make_archive" "$work/broken.zip" || exit 1
tree=$work/build
stale=$tree/bin/QuorvexSetup  # this build is native: no suffix
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
configure() { cmake -S "$source_dir" -B "$tree" -DQUORVEX_HOST_CHECKER="$checker" -DQUORVEX_BUILD_ROOT="$source_dir/build" "$@" 2>&1; }
plant() { mkdir -p "$tree/bin" && echo "built with an earlier payload" >"$stale"; }

# Rows: what QUORVEX_PAYLOAD names|what the set-up must say. Each fails at once, before any
# build, and the earlier installer goes.
mkdir -p "$work/a folder"
for row in "$work/nope.zip|\"$work/nope.zip\" does not exist" "$work/a folder|\"$work/a folder\" is a folder: pack it first"; do
  IFS='|' read -r payload said <<<"$row"
  plant
  out=$(configure -DQUORVEX_PAYLOAD="$payload"); status=$?
  [ "$status" != 0 ] || fail "the set-up accepted QUORVEX_PAYLOAD=$payload"
  grep -qF -- "$said" <<<"$out" || { fail "the set-up with $payload did not say '$said':"; echo "$out"; }
  [ ! -e "$stale" ] || fail "the set-up with $payload left the earlier installer"
done

plant
configure -DQUORVEX_PAYLOAD="$work/broken.zip" >/dev/null || { echo "FAIL: cannot set up with broken.zip"; exit 1; }
out=$(cmake --build "$tree" --target payload-check 2>&1); status=$?
[ "$status" != 0 ] || fail "the build accepted a broken payload"
# The check's short form: the rule, its count, the entry, the fix.
for said in '1 entry: method neither stored (0) nor deflated (8)' \
            '  entry 1 "QuorvexV2.4 Final Edition/odd.bin": method 12' '  fix: repack with `quorvex-payload pack FOLDER' \
            "no installer is built, and $stale is removed"; do
  grep -qF -- "$said" <<<"$out" || { fail "the build failed without saying '$said':"; echo "$out"; }
done
[ ! -e "$stale" ] || fail "a failed check left the earlier installer"

# A path with a space and quotes is the file it names, for the check and for the assembler.
# (CMake makes every "\" of a file path a "/".)
odd="$work/my \"app\" 1.zip"
cp "$source_dir/build/sample-payload.zip" "$odd"
configure -DQUORVEX_PAYLOAD="$odd" >/dev/null || fail "cannot set up with $odd"
out=$(cmake --build "$tree" --target quorvex_payload_blob 2>&1) || { fail "the payload $odd is not embedded:"; echo "$out"; }

# Empty goes back to the sample.
configure -DQUORVEX_PAYLOAD= >/dev/null || fail "cannot set up with an empty QUORVEX_PAYLOAD"
grep -qxF "QUORVEX_PAYLOAD:FILEPATH=$source_dir/build/sample-payload.zip" "$tree/CMakeCache.txt" ||
  fail "an empty QUORVEX_PAYLOAD did not go back to the sample: $(grep '^QUORVEX_PAYLOAD' "$tree/CMakeCache.txt")"

[ "$failures" = 0 ] || exit 1
rm -rf "$work"
echo "the build refused the broken and the missing payloads, and took back the sample"
