#!/usr/bin/env bash
# The installer's start-up and size. Start-up: from CreateProcess of QuorvexSetup.exe on
# Wine until its welcome page is visible, against one_window.exe (a program that shows one
# empty window) on the same prefix and desktop, measured inside Wine by the probe, 1 ms
# polling. The two take turns, in alternating order, each run killed and gone before the
# next; one unmeasured warm-up run each. Size: the exe less its payload and pictures.
# Writes build/bench/installer.md and prints it. RUNS (default 7) runs of each.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8

runs=${RUNS:-7}
work=build/bench
report=$work/installer.md
export QUORVEX_WINEPREFIX=${QUORVEX_WINEPREFIX:-$PWD/build/win32/wineprefix}
export QUORVEX_E2E_BIN=${QUORVEX_E2E_BIN:-$PWD/build/win32/bin}

die() { echo "bench: $*" >&2; exit 1; }

[[ -f build/win32/CMakeCache.txt ]] || die "run 'make win32' first"
mkdir -p "$work"
cmake --build --preset win32 --target probe one_window >"$work/installer-build.log" ||
  { cat "$work/installer-build.log" >&2; die "the probe does not build"; }

python3 - "$runs" "$report" <<'EOF'
import os, re, statistics, subprocess, sys, time
from pathlib import Path
sys.path.insert(0, "tests/e2e")
import wine_gui

runs, report = int(sys.argv[1]), Path(sys.argv[2])
bin_dir = Path(os.environ["QUORVEX_E2E_BIN"])
setup = bin_dir / "QuorvexSetup.exe"
programs = [("one_window.exe", "one window")]
if setup.is_file():
    programs.append(("QuorvexSetup.exe", "Quorvex安装程序"))
times = {name: [] for name, _ in programs}

def one_run(session, name, title):
    record = session.launch_and_time(bin_dir / name, title, timeout=30)
    program = record["program"]
    program.kill()
    session.wait_until(lambda: not any(w["pid"] == program.pid for w in session.windows()),
                       f"no window of {name} after it was killed", timeout=10)
    return record["ms"]

with wine_gui.Session("bench", artifacts=report.parent / "installer-failures") as session:
    for name, title in programs:
        one_run(session, name, title)
    for run in range(runs):
        order = programs if run % 2 == 0 else programs[::-1]
        for name, title in order:
            times[name].append(one_run(session, name, title))

wine = subprocess.run(["wine", "--version"], capture_output=True, text=True).stdout.strip()
cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
lines = [f"Installer start-up and size, {time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}; "
         f"{os.cpu_count()} CPUs, {cpu}; {wine}; Xvfb and a 1024x768 Wine desktop; "
         f"median of {runs} interleaved runs after one warm-up run each", "",
         "### Start-up: CreateProcess until the first page is visible", "",
         "| program | window title | median ms | min ms | max ms |", "|---|---|---:|---:|---:|"]
for name, title in programs:
    t = times[name]
    lines.append(f"| {name} | {title} | {statistics.median(t):.1f} | {min(t):.1f} | {max(t):.1f} |")
lines.append("")

def verdict(ok):
    return "met" if ok else "MISSED"

missed = False
if setup.is_file():
    ratio = statistics.median(times["QuorvexSetup.exe"]) / statistics.median(times["one_window.exe"])
    missed |= ratio > 1.3
    lines.append(f"- start-up <= 1.30 x one_window.exe: {ratio:.2f} x: {verdict(ratio <= 1.3)}")
else:
    lines.append("- QuorvexSetup.exe is not built yet: one_window.exe alone measured, no start-up target checked")

lines += ["", "### Size: the exe less its payload and pictures", ""]
cache = Path("build/win32/CMakeCache.txt").read_text()
payload = Path(re.search(r"^QUORVEX_PAYLOAD:[A-Z]+=(.*)$", cache, re.M).group(1))
pictures = sorted(Path("pages/pictures").rglob("*.jpg"))
picture_bytes = sum(p.stat().st_size for p in pictures)
if setup.is_file():
    # Looked for in the exe's bytes: whether the payload is in it, and how often each
    # picture is.
    image = setup.read_bytes()
    exe, payload_size = len(image), payload.stat().st_size
    embedded = payload.read_bytes() in image
    copies = {p: image.count(p.read_bytes()) for p in pictures}
    found_bytes = sum(p.stat().st_size * n for p, n in copies.items())
    rest = exe - (payload_size if embedded else 0) - picture_bytes
    rest_found = exe - (payload_size if embedded else 0) - found_bytes
    missed |= rest > 400 * 1024
    lines += ["| part | bytes | KiB |", "|---|---:|---:|",
              f"| QuorvexSetup.exe | {exe} | {exe / 1024:.1f} |",
              f"| payload {payload.name}, {'found' if embedded else 'NOT found'} in the exe | {payload_size} | {payload_size / 1024:.1f} |",
              f"| pictures: {len(pictures)} distinct .jpg under pages/pictures/ | {picture_bytes} | {picture_bytes / 1024:.1f} |",
              f"| pictures as found in the exe: {sum(copies.values())} copies | {found_bytes} | {found_bytes / 1024:.1f} |",
              f"| exe - payload - distinct pictures | {rest} | {rest / 1024:.1f} |",
              f"| exe - payload - pictures as found | {rest_found} | {rest_found / 1024:.1f} |", ""]
    if not embedded:
        lines.append("- the payload is not in the exe, so it is not subtracted")
    unusual = [f"{p.name} x{n}" for p, n in copies.items() if n != 1]
    if unusual:
        lines.append(f"- pictures not found exactly once: {', '.join(unusual)}")
    lines.append(f"- exe - payload - distinct pictures <= 400 KiB: {rest / 1024:.1f} KiB: {verdict(rest <= 400 * 1024)}")
else:
    lines.append(f"- QuorvexSetup.exe is not built yet; payload {payload.name} {payload.stat().st_size} bytes, "
                 f"pictures {picture_bytes} bytes")
report.write_text("\n".join(lines) + "\n")
print("\n".join(lines))
# A benchmark reports; it does not fail the build over a missed target.
if missed:
    print("bench: the installer misses a target (see build/bench/installer.md)", file=sys.stderr)
EOF
