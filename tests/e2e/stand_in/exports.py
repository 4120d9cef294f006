"""Writes the module definition of the stand-in comctl32.dll: every export of Wine's own
comctl32, under its ordinal and name, forwarded to a copy of it under another name; the
subclass functions 410-413 under their ordinals only, as comctl32 5.82 has them.

    exports.py WINE_COMCTL32_DLL TARGET_MODULE OUT_DEF
"""

import struct
import sys
from pathlib import Path

ORDINAL_ONLY = {410: "SetWindowSubclass", 411: "GetWindowSubclass", 412: "RemoveWindowSubclass",
                413: "DefSubclassProc"}


# Exports the stand-in makes itself rather than forwards: comctl32.c says why.
OWN = {"InitCommonControlsEx": "StandInInitCommonControlsEx@4"}


def exports(image: bytes) -> dict:
    """ordinal: name (None for an export without one)."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", image, pe + 24)[0] != 0x10B:
        raise SystemExit("not a 32-bit PE image")
    sections = []
    count, optional = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    for i in range(count):
        at = pe + 24 + optional + 40 * i
        size, rva, raw_size, raw = struct.unpack_from("<IIII", image, at + 8)
        sections.append((rva, max(size, raw_size), raw))

    def offset(rva):
        return next(raw + rva - start for start, size, raw in sections if start <= rva < start + size)

    directory = offset(struct.unpack_from("<I", image, pe + 24 + 96)[0])
    base, functions, names, function_table, name_table, ordinal_table = \
        struct.unpack_from("<IIIIII", image, directory + 16)
    table = {base + i: None for i in range(functions)
             if struct.unpack_from("<I", image, offset(function_table) + 4 * i)[0]}
    for i in range(names):
        name = image[offset(struct.unpack_from("<I", image, offset(name_table) + 4 * i)[0]):].split(b"\0")[0]
        table[base + struct.unpack_from("<H", image, offset(ordinal_table) + 2 * i)[0]] = name.decode()
    return table


def main(source: str, target: str, out: str) -> None:
    table = exports(Path(source).read_bytes())
    missing = [n for n in ORDINAL_ONLY if table.get(n) != ORDINAL_ONLY[n]]
    if missing:
        raise SystemExit(f"{source} does not export {[ORDINAL_ONLY[n] for n in missing]} at {missing}")
    lines = ["LIBRARY comctl32.dll", "EXPORTS"]
    for ordinal, name in sorted(table.items()):
        forward = f"{target}.{name}" if name else f"{target}.#{ordinal}"
        if name in OWN:
            forward = OWN[name]
        hidden = " NONAME" if name is None or ordinal in ORDINAL_ONLY else ""
        lines.append(f'  {name or f"ordinal{ordinal}"} = "{forward}" @{ordinal}{hidden}')
    Path(out).write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
