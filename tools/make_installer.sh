#!/usr/bin/env bash
# make installer: the publisher's application folder packed, checked and carried by an
# installer built alone, in a tree of its own: the default build and its sample stay as
# they are. Signed when tools/sign.sh finds a certificate.
#   APP   the application folder, which holds Quorvex.exe
#   OUT   where the installer goes (default build/installer/QuorvexSetup.exe)
#   QUORVEX_INSTALLER_TREE  the build tree (default build/installer/tree)
# Paths are taken as given, relative to the folder make runs in. Whatever fails, no
# installer is left at OUT: an older one there could be shipped by mistake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$root/build/native/bin/quorvex-payload
tree=${QUORVEX_INSTALLER_TREE:-$root/build/installer/tree}
app=${APP:-}
out=${OUT:-$root/build/installer/QuorvexSetup.exe}

say() { printf 'installer: %s\n' "$*"; }
fail() {
  printf 'installer: %s\n' "$*" >&2
  exit 1
}

[[ ! -d $out ]] || fail "OUT \"$out\" is a folder: name the file, e.g. OUT=$out/QuorvexSetup.exe"
rm -f -- "$out"
[[ -n $app ]] || fail "name the application folder: make installer APP=FOLDER [OUT=FILE.exe]"
if [[ ! -e $app ]]; then
  fail "APP \"$app\": there is no such folder"
elif [[ ! -d $app ]]; then
  fail "APP \"$app\" is no folder: name the folder that holds Quorvex.exe"
elif [[ ! -r $app || ! -x $app ]]; then
  fail "APP \"$app\": permission denied: its files cannot be read"
fi
[[ -x $tool ]] || fail "$tool is missing: run 'make installer', which builds it"
out_dir=$(dirname -- "$out")
mkdir -p -- "$out_dir" 2>/dev/null || fail "OUT \"$out\": its folder \"$out_dir\" cannot be made"

# The sign step runs in the build tree: a certificate named relative to here must still be found.
if [[ -n ${QUORVEX_SIGN_PKCS12:-} && $QUORVEX_SIGN_PKCS12 != /* ]]; then
  export QUORVEX_SIGN_PKCS12=$PWD/$QUORVEX_SIGN_PKCS12
fi

mkdir -p -- "$tree"
archive=$tree/app.zip
built=$tree/bin/QuorvexSetup.exe
rm -f -- "$built"
"$tool" pack "$app" "$archive" || fail "nothing built: pack refused \"$app\" (see above)"

# The tree's own cache keeps this archive; no other build reads it.
if ! cmake --preset win32 -B "$tree" -DQUORVEX_PAYLOAD="$archive" -DQUORVEX_HOST_CHECKER="$tool" \
     -S "$root" >"$tree/configure.log" 2>&1; then
  cat "$tree/configure.log" >&2
  fail "nothing built: the build could not be set up (see above)"
fi
# The check's own lines and the signing line are what a publisher needs of the build.
set +e
cmake --build "$tree" --target QuorvexSetup -j "${JOBS:-$(nproc)}" 2>&1 |
  grep -vE '^\[ *[0-9]+%\] |^(Consolidate|Scanning|Built target|gmake)'
status=${PIPESTATUS[0]}
set -e
[[ $status = 0 && -f $built ]] || fail "nothing built (see above); no installer at $out"

cp -- "$built" "$out.part-$$" && mv -f -- "$out.part-$$" "$out" || { rm -f -- "$out.part-$$"; fail "cannot write $out"; }
say "$out ($(stat -c %s -- "$out") bytes)"
sha256sum -- "$out" | sed 's/^/installer: SHA-256 /'
