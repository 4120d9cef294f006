"""Writes the benchmark's large archive: over 300 MiB in over 1,000 files in nested
folders, as an MS-DOS tool would lay it out. The same seed gives the same bytes.

usage: make_large_zip.py OUTPUT
"""
import os
import random
import sys
import zipfile

SEED = 20240601
FILES = 1200
MIN_TOTAL = 320 << 20  # some headroom over 300 MiB
BIG_FILE = 16 << 20
DATE = (2024, 6, 1, 12, 0, 0)


def text_pool(rng, size):
    # Word-like text so that inflate sees a realistic mix of literals and short matches.
    letters = "etaoinshrdlucmfwypvbgkqjxz"
    vocab = ["".join(rng.choices(letters, k=rng.randint(2, 10))) for _ in range(3000)]
    words = rng.choices(vocab, k=size // 5)
    lines = (" ".join(words[i:i + 12]) + ".\n" for i in range(0, len(words), 12))
    return "".join(lines).encode()


def take(pool, start, size):
    out = bytearray()
    while len(out) < size:
        out += pool[start:start + size - len(out)]
        start = 0
    return bytes(out)


def content(rng, kind, size, pool):
    if kind == "random":
        return rng.randbytes(size)
    if kind == "text":
        return take(pool, rng.randrange(len(pool)), size)
    unit = rng.randbytes(rng.randint(1, 64))
    return (unit * (size // len(unit) + 1))[:size]


def folders():
    # Depth-first, so each folder comes before everything inside it.
    out = []
    for a in range(8):
        top = f"bench/pkg{a:02d}/"
        out.append(top)
        for b in range(5):
            mid = f"{top}module{b}/"
            out.append(mid)
            out.extend(f"{mid}{leaf}/" for leaf in ("src", "res", "data"))
    return ["bench/"] + out


def main(output):
    rng = random.Random(SEED)
    pool = text_pool(rng, 8 << 20)
    dirs = folders()
    kinds = ("random", "text", "repeat")
    # Log-uniform sizes from 512 B to 2 MiB, then 16 MiB files until the total is reached.
    sizes = [int(2 ** rng.uniform(9, 21)) for _ in range(FILES)]
    while sum(sizes) < MIN_TOTAL:
        sizes.append(BIG_FILE)
    files = {d: [] for d in dirs}
    for i, size in enumerate(sizes):
        kind = kinds[i % 3] if size == BIG_FILE else rng.choices(kinds, (3, 4, 3))[0]
        files[dirs[rng.randrange(len(dirs))]].append((f"f{i:04d}.{kind}", kind, size))

    tmp = output + ".tmp"
    with zipfile.ZipFile(tmp, "w") as zf:
        for d in dirs:
            info = zipfile.ZipInfo(d, DATE)
            info.create_system = 0
            info.external_attr = 0x10
            zf.writestr(info, b"", compress_type=zipfile.ZIP_STORED)
            for name, kind, size in files[d]:
                info = zipfile.ZipInfo(d + name, DATE)
                info.create_system = 0
                info.external_attr = 0x20
                zf.writestr(info, content(rng, kind, size, pool),
                            compress_type=zipfile.ZIP_DEFLATED)
    os.replace(tmp, output)
    print(f"{output}: {len(dirs)} folders, {len(sizes)} files, {sum(sizes)} bytes")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(sys.argv[1])
