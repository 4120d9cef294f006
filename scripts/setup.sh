#!/usr/bin/env bash
# Installs what the builds and tests need and prepares the dependency sources.
# Idempotent: a second run only checks and returns in seconds.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/build/deps"
stamp_version=7

packages=(
  wine wine32:i386 g++-mingw-w64-i686 libz-mingw-w64-dev
  xvfb xauth xdotool imagemagick fonts-wqy-microhei fonts-wine locales liblnk-utils libx11-6 libxfixes3
  cmake g++ clang zlib1g-dev
  unzip zip libarchive-tools p7zip-full python3 strace
  osslsigncode openssl
)

log() { printf 'setup: %s\n' "$*"; }

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || printf '%s\n' "$p"
  done
}

as_root_or_explain() {
  if [ "$(id -u)" -ne 0 ]; then
    log "this step needs root. Run, as root or with sudo:"
    log "  $*"
    log "then run 'make setup' again."
    exit 1
  fi
}

# 1. Debian packages (wine32 needs the i386 architecture first).
mapfile -t missing < <(missing_packages)
if [ "${#missing[@]}" -gt 0 ]; then
  log "installing: ${missing[*]}"
  as_root_or_explain "dpkg --add-architecture i386 && apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# 2. The zh_CN.UTF-8 locale: Wine picks code page 936 only when it exists.
if ! locale -a 2>/dev/null | grep -qiE '^zh_CN\.utf-?8$'; then
  log "generating the zh_CN.UTF-8 locale"
  as_root_or_explain "sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen && locale-gen"
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi

# 3. Dependency sources from Debian's source packages, fetched with a private apt
# state so the machine's own apt set-up is left untouched.
mkdir -p "$deps/src"
fetch_sources() {
  local work="$deps/apt"
  rm -rf "$work"; mkdir -p "$work/parts" "$work/lists/partial" "$work/download"
  # Only the main archive: the security suite does not keep every source it once had.
  awk 'BEGIN { RS = ""; ORS = "\n\n" } !/security/' /etc/apt/sources.list.d/debian.sources \
    | sed 's/^Types: deb$/Types: deb-src/' > "$work/parts/debian-src.sources"
  local opts=(-q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/parts"
              -o "Dir::State::Lists=$work/lists" -o Debug::NoDropPrivs=true)
  apt-get "${opts[@]}" update >/dev/null
  (cd "$work/download" && apt-get "${opts[@]}" source --download-only zlib libjpeg-turbo libdeflate >/dev/null 2>&1)
  tar -xjf "$work"/download/zlib_*.orig.tar.* -C "$deps/src" 2>/dev/null \
    || tar -xf "$work"/download/zlib_*.orig.tar.* -C "$deps/src"
  tar -xf "$work"/download/libjpeg-turbo_*.orig.tar.* -C "$deps/src"
  tar -xf "$work"/download/libdeflate_*.orig.tar.* -C "$deps/src"
  rm -rf "$work"
}
if ! ls -d "$deps"/src/zlib-*/contrib/minizip >/dev/null 2>&1 || ! ls -d "$deps"/src/libjpeg-turbo-* >/dev/null 2>&1 ||
   ! ls "$deps"/src/libdeflate-*/libdeflate.h >/dev/null 2>&1; then
  log "fetching the source packages of zlib, libjpeg-turbo and libdeflate"
  fetch_sources
fi
zlib_src=$(ls -d "$deps"/src/zlib-*/ | head -n 1)
jpeg_src=$(ls -d "$deps"/src/libjpeg-turbo-*/ | head -n 1)
deflate_src=$(ls -d "$deps"/src/libdeflate-*/ | head -n 1)
ln -sfn "${zlib_src%/}" "$deps/zlib"
ln -sfn "${jpeg_src%/}" "$deps/libjpeg-turbo"
ln -sfn "${deflate_src%/}" "$deps/libdeflate"

# 4. libjpeg-turbo, cross-built static for i686-w64-mingw32 (minizip, libdeflate and
# GoogleTest are compiled by the builds themselves from these same sources and
# /usr/src/googletest).
jpeg_prefix="$deps/win32/libjpeg"
# Small: the installer carries the decoder. msvcrt's own printf and scanf serve its
# error texts and its one environment variable, so MinGW's are not linked in.
jpeg_flags="-Os -DNDEBUG -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -D__USE_MINGW_ANSI_STDIO=0"
if [ ! -f "$jpeg_prefix/lib/libjpeg.a" ] || [ "$(cat "$jpeg_prefix/.stamp" 2>/dev/null)" != "$stamp_version" ]; then
  log "cross-building libjpeg-turbo"
  rm -rf "$deps/win32/libjpeg-build" "$deps/win32/libjpeg-src"
  # Only what the page pictures use: single-scan baseline decoding with the accurate
  # integer DCT and fancy upsampling. No progressive or multi-scan files, no fast or float
  # DCT, no IDCT scaling, no merged upsampling, no colour quantizers, no arithmetic coding:
  # features that the options cannot leave out are switched off in a copy of jmorecfg.h.
  mkdir -p "$deps/win32"
  cp -r "$deps/libjpeg-turbo/." "$deps/win32/libjpeg-src"
  sed -i -E 's@^#define (DCT_IFAST_SUPPORTED|DCT_FLOAT_SUPPORTED|IDCT_SCALING_SUPPORTED|UPSAMPLE_MERGING_SUPPORTED|QUANT_1PASS_SUPPORTED|QUANT_2PASS_SUPPORTED|D_MULTISCAN_FILES_SUPPORTED|D_PROGRESSIVE_SUPPORTED|BLOCK_SMOOTHING_SUPPORTED)\b@#undef \1@' \
    "$deps/win32/libjpeg-src/jmorecfg.h"
  # The welcome page's 1000 x 1000 background is decoded while its first window is made.
  # Optimised for speed, the Huffman decoder, the inverse DCT and the upsampling take that
  # decode from 11.1 to 8.4 ms on Wine (warm), for about 2 KB.
  for hot in jdhuff.c jidctint.c jdsample.c; do
    sed -i '1i #pragma GCC optimize ("O2")' "$deps/win32/libjpeg-src/$hot"
  done
  cmake -S "$deps/win32/libjpeg-src" -B "$deps/win32/libjpeg-build" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_C_FLAGS_MINSIZEREL="$jpeg_flags" \
    -DCMAKE_INSTALL_PREFIX="$jpeg_prefix" -DWITH_SIMD=OFF -DENABLE_SHARED=OFF \
    -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF -DWITH_ARITH_DEC=OFF -DWITH_ARITH_ENC=OFF \
    -DFORCE_INLINE=OFF >/dev/null
  cmake --build "$deps/win32/libjpeg-build" -j"$(nproc)" >/dev/null
  rm -rf "$jpeg_prefix"
  cmake --install "$deps/win32/libjpeg-build" >/dev/null
  echo "$stamp_version" > "$jpeg_prefix/.stamp"
  rm -rf "$deps/win32/libjpeg-build" "$deps/win32/libjpeg-src"
fi

log "ready"
