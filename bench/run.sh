#!/usr/bin/env bash
# Extraction benchmark: quorvex-payload against common unzippers and against minizip
# alone, on the sample payload and on a large generated archive. The tools take turns
# (run 1 of each, then run 2 of each, ...) so that a slow spell of the machine hits them
# all alike. Writes build/bench/extract.md and prints it.
set -euo pipefail
export LC_ALL=C.UTF-8  # unzip writes non-ASCII names as UTF-8 only under it
cd "$(dirname "$0")/.."

runs=${RUNS:-7}
bin=build/native/bin
work=build/bench
sample=build/sample-payload.zip
large=$work/large.zip
report=$work/extract.md
tools=(quorvex-payload unzip bsdtar 7z python-zipfile inflate-floor)

die() { echo "bench: $*" >&2; exit 1; }

[[ -x $bin/quorvex-payload && -f $sample ]] || die "run 'make native' first"
mkdir -p "$work"
cmake --build --preset native --target inflate-floor >"$work/build.log" ||
  { cat "$work/build.log" >&2; die "inflate-floor does not build"; }
# The interpreter itself: a launcher script in front of it would be timed too.
python=$(python3 -c 'import sys; print(sys.executable)')
if [[ ! -f $large || bench/make_large_zip.py -nt $large ]]; then
  "$python" bench/make_large_zip.py "$large"
fi

command_for() {  # TOOL ARCHIVE FOLDER: sets cmd
  case $1 in
    quorvex-payload) cmd=("$bin/quorvex-payload" extract "$2" "$3") ;;
    unzip) cmd=(unzip -qo "$2" -d "$3") ;;
    bsdtar) cmd=(bsdtar -xf "$2" -C "$3") ;;
    7z) cmd=(7z x -y "-o$3" "$2") ;;
    python-zipfile) cmd=("$python" -c 'import sys, zipfile
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$2" "$3") ;;
    inflate-floor) cmd=("$bin/inflate-floor" "$2") ;;
  esac
}

# Prints "wall user sys peak-RSS-KiB" of one run of the command, its output dropped.
timed() {
  if [[ ! -x /usr/bin/time ]]; then
    "$python" bench/timed.py "$@"
    return
  fi
  # GNU time's own wall clock moves in 10 ms steps, too coarse for the sample payload.
  local start=$EPOCHREALTIME end
  /usr/bin/time -f '%U %S %M' -o "$work/time.out" "$@" >/dev/null || return
  end=$EPOCHREALTIME
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(<"$work/time.out")"
}

verify() {  # ARCHIVE: quorvex-payload must give the tree unzip gives
  local check=$work/check
  rm -rf "$check"
  "$bin/quorvex-payload" extract "$1" "$check/quorvex" >/dev/null ||
    die "quorvex-payload fails on $1"
  unzip -qo "$1" -d "$check/unzip"
  diff -r "$check/quorvex" "$check/unzip" >&2 || die "quorvex-payload extracts $1 wrongly"
  rm -rf "$check"
}

measure() {  # LABEL ARCHIVE
  local tool run out=$work/out
  for tool in "${tools[@]}"; do : >"$work/$1.$tool.runs"; done
  for ((run = 1; run <= runs; run++)); do
    for tool in "${tools[@]}"; do
      # Nothing of the last run may still be on its way to the disk.
      rm -rf "$out" && mkdir -p "$out" && sync
      command_for "$tool" "$2" "$out"
      timed "${cmd[@]}" >>"$work/$1.$tool.runs" || die "$tool fails on $2"
    done
  done
  rm -rf "$out"
}

median() {  # LABEL TOOL COLUMN
  sort -g -k"$3,$3" "$work/$1.$2.runs" | awk -v c="$3" '{ v[NR] = $c }
    END { m = int((NR + 1) / 2); print NR % 2 ? v[m] : (v[m] + v[m + 1]) / 2 }'
}

describe() {  # ARCHIVE
  "$python" - "$1" <<'EOF'
import os, sys, zipfile
infos = zipfile.ZipFile(sys.argv[1]).infolist()
files = [i for i in infos if not i.is_dir()]
print(f"{os.path.basename(sys.argv[1])} {os.path.getsize(sys.argv[1]) / 2**20:.1f} MiB "
      f"({len(files)} files, {len(infos) - len(files)} folders, "
      f"{sum(i.file_size for i in files) / 2**20:.1f} MiB unpacked)")
EOF
}

table() {  # LABEL ARCHIVE
  local tool q
  q=$(median "$1" quorvex-payload 1)
  echo
  echo "### $(describe "$2")"
  echo
  echo "| tool | wall s | user s | sys s | peak RSS MiB | wall / quorvex-payload |"
  echo "|---|---:|---:|---:|---:|---:|"
  for tool in "${tools[@]}"; do
    awk -v t="$tool" -v q="$q" -v w="$(median "$1" "$tool" 1)" -v u="$(median "$1" "$tool" 2)" \
      -v s="$(median "$1" "$tool" 3)" -v r="$(median "$1" "$tool" 4)" \
      'BEGIN { printf "| %s | %.3f | %.2f | %.2f | %.1f | %.2f |\n", t, w, u, s, r / 1024, w / q }'
  done
}

target() {  # DESCRIPTION VALUE LIMIT UNIT
  local verdict=MISSED
  awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }' && verdict=met
  printf -- '- %s: %.3f %s against %.3f %s: %s\n' "$1" "$2" "$4" "$3" "$4" "$verdict"
  [[ $verdict == met ]]
}

verify "$sample"
verify "$large"
measure sample "$sample"
measure large "$large"

q=$(median large quorvex-payload 1)
{
  echo "Extraction, $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) CPUs," \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//');" \
    "$(describe "$sample"); $(describe "$large"); median of $runs runs, round-robin"
  table sample "$sample"
  table large "$large"
  echo
  echo "Targets on $(basename "$large"), quorvex-payload:"
  echo
} >"$report"
missed=0
{
  target "wall <= 0.95 x bsdtar" "$q" \
    "$(awk -v b="$(median large bsdtar 1)" 'BEGIN { print 0.95 * b }')" s || missed=1
  target "wall <= 1.10 x inflate-floor" "$q" \
    "$(awk -v f="$(median large inflate-floor 1)" 'BEGIN { print 1.10 * f }')" s || missed=1
  target "peak RSS <= 12 MiB" "$(awk -v r="$(median large quorvex-payload 4)" \
    'BEGIN { print r / 1024 }')" 12 MiB || missed=1
} >>"$report"
cat "$report"
# A benchmark reports; it does not fail the build over a missed target.
[[ $missed == 0 ]] || echo "bench: quorvex-payload misses a target (see build/bench/extract.md)" >&2

# The installer itself, under Wine: start-up, the installation run, size.
bash bench/installer.sh

# Packing: quorvex-payload pack against zip and 7z on the large archive's tree.
bash bench/pack.sh
