#!/usr/bin/env bash
# A build given a payload that breaks the rules must stop, naming the entry and the rule.
# Usage: payload_build_test.sh SOURCE_DIR CHECKER MAKE_TEST_ARCHIVE WORKDIR
set -uo pipefail
source_dir=$1 checker=$2 make_archive=$3 work=$4
rm -rf "$work" && mkdir -p "$work"
"$make_archive" "$work/broken.zip" || exit 1
cmake -S "$source_dir" -B "$work/build" -DQUORVEX_PAYLOAD="$work/broken.zip" \
  -DQUORVEX_HOST_CHECKER="$checker" -DQUORVEX_BUILD_ROOT="$source_dir/build" >/dev/null || exit 1
out=$(cmake --build "$work/build" --target payload-check 2>&1); status=$?
if [ "$status" = 0 ]; then echo "FAIL: the build accepted a broken payload"; exit 1; fi
if ! grep -qF 'entry 1 "QuorvexV2.4 Final Edition/odd.bin": method 12' <<<"$out"; then
  echo "FAIL: the build failed without naming the entry and the rule:"; echo "$out"; exit 1
fi
rm -rf "$work"
echo "the build refused the broken payload"
