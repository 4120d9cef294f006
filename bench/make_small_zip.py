"""Writes the benchmark's small-file archive: 20,000 files of 1 to 8 KiB in 200 folders,
deflated, the folders listed before their contents. Here the cost per file (create,
write, close, the names) outweighs inflating. The same seed gives the same bytes.

usage: make_small_zip.py OUTPUT
"""
import os
import random
import sys
import zipfile

from make_large_zip import DATE, content, text_pool

SEED = 20240602
FILES = 20000
TOPS, SUBS = 20, 10


def main(output):
    rng = random.Random(SEED)
    pool = text_pool(rng, 4 << 20)
    dirs = [f"small/lib{a:02d}/" for a in range(TOPS)]
    leaves = [f"{top}part{b}/" for top in dirs for b in range(SUBS)]
    per_leaf = FILES // len(leaves)
    tmp = output + ".tmp"
    total = 0
    with zipfile.ZipFile(tmp, "w") as zf:
        def folder(name):
            info = zipfile.ZipInfo(name, DATE)
            info.create_system = 0
            info.external_attr = 0x10
            zf.writestr(info, b"", compress_type=zipfile.ZIP_STORED)

        folder("small/")
        for top in dirs:
            folder(top)
            for b in range(SUBS):
                leaf = f"{top}part{b}/"
                folder(leaf)
                for i in range(per_leaf):
                    size = rng.randint(1 << 10, 8 << 10)
                    # Mostly text, as in a program's resources and scripts; some binary.
                    kind = rng.choices(("text", "random", "repeat"), (6, 2, 2))[0]
                    info = zipfile.ZipInfo(f"{leaf}r{i:03d}.{kind}", DATE)
                    info.create_system = 0
                    info.external_attr = 0x20
                    zf.writestr(info, content(rng, kind, size, pool), compress_type=zipfile.ZIP_DEFLATED)
                    total += size
    os.replace(tmp, output)
    print(f"{output}: {1 + len(dirs) + len(leaves)} folders, {per_leaf * len(leaves)} files, {total} bytes")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(sys.argv[1])
