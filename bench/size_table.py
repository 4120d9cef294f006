#!/usr/bin/env python3
"""The installer's bytes by component, from its link map: what each input gave to the
sections that end up in the file. Our code, minizip and zlib are optimised as one
program, so the map shows them as one. Prints a Markdown table.

Usage: size_table.py MAP EXE"""
import re
import sys
from pathlib import Path

KEPT = (".text", ".rdata", ".data", ".eh_frame", ".CRT", ".tls", ".idata")
GROUPS = [
    ("the payload (archive bytes)", r"payload_blob\.S"),
    ("the page pictures (JPEG bytes)", r"pictures\.S"),
    ("our code with minizip and zlib (one optimised program)", r"ltrans|libquorvex|libminizip|libzlib|\.cpp\.obj"),
    ("libjpeg-turbo", r"libjpeg\.a"),
    ("libstdc++", r"libstdc\+\+\.a"),
    ("libgcc", r"libgcc(_eh)?\.a|crtbegin|crtend"),
    ("mingw runtime", r"libmingw|crt2\.o|libmoldname"),
    ("import tables and stubs (kernel32, user32, gdi32, comctl32, msvcrt)", r"lib(kernel32|user32|gdi32|comctl32|msvcrt)\.a"),
]


def main():
    map_text = Path(sys.argv[1]).read_text(errors="replace")
    exe = Path(sys.argv[2])
    # The memory map part: input sections under their output section.
    body = map_text[map_text.find("Linker script and memory map"):]
    sizes = {name: 0 for name, _ in GROUPS}
    other = 0
    line_re = re.compile(r"^ (\.[\w$.]+)\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$")
    lines = body.splitlines()
    for i, line in enumerate(lines):
        # A long section name stands alone, its address, size and input on the next line.
        if re.match(r"^ \.[\w$.]+$", line) and i + 1 < len(lines):
            line = line + " " + lines[i + 1].strip()
        m = line_re.match(line)
        if not m or not m.group(1).startswith(KEPT):
            continue
        size, source = int(m.group(2), 16), m.group(3)
        for name, pattern in GROUPS:
            if re.search(pattern, source):
                sizes[name] += size
                break
        else:
            other += size
    total = exe.stat().st_size
    accounted = sum(sizes.values()) + other
    rows = [(name, sizes[name]) for name, _ in GROUPS] + [("other inputs", other),
            ("resources (icon, manifest, version), headers, alignment", total - accounted)]
    print("| component | bytes | KiB |")
    print("|---|---:|---:|")
    for name, size in rows:
        print(f"| {name} | {size} | {size / 1024:.1f} |")
    print(f"| **the exe** | {total} | {total / 1024:.1f} |")
    rest = total - sizes[GROUPS[0][0]] - sizes[GROUPS[1][0]]
    print(f"| **the exe less payload and pictures** (icon included) | {rest} | {rest / 1024:.1f} |")


main()
