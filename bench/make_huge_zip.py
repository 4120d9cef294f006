"""Writes the benchmark's one-file archive: a single 300 MiB file, deflated, in a folder.
Its data is laid out like a large program's: runs of text, of table-like records, of
skewed bytes like machine code, and of random bytes like embedded compressed media, so
that it packs to about half, not to nothing. The same seed gives the same bytes.

usage: make_huge_zip.py OUTPUT
"""
import os
import random
import struct
import sys
import zipfile

from make_large_zip import DATE, text_pool

SEED = 20240603
SIZE = 300 << 20
RUN = 64 << 10


def records(rng, size):
    # Fixed-width rows of slowly growing keys and small flags, as a table or an index.
    rows, key = [], 0
    while len(rows) * 16 < size:
        key += rng.randint(1, 40)
        rows.append(struct.pack("<IIHHI", key, rng.randrange(1 << 12), rng.randrange(8),
                                rng.choice((0, 0, 1, 0xFFFF)), rng.randrange(1 << 20)))
    return b"".join(rows)[:size]


def code(rng, size):
    # Instructions: a few thousand short byte strings, a few of them very common, as
    # opcodes, prefixes and zero displacements are in compiled code.
    vocab = [rng.randbytes(rng.randint(1, 7)) for _ in range(4000)]
    weights = [1 / (rank + 1) for rank in range(len(vocab))]
    out = b"".join(rng.choices(vocab, weights, k=size // 3))
    return (out * (size // len(out) + 1))[:size]


def main(output):
    rng = random.Random(SEED)
    pools = {"text": text_pool(rng, 8 << 20), "records": records(rng, 8 << 20),
             "code": code(rng, 8 << 20)}
    kinds, weights = ("text", "records", "code", "random"), (4, 2, 3, 1)
    tmp = output + ".tmp"
    with zipfile.ZipFile(tmp, "w") as zf:
        info = zipfile.ZipInfo("huge/", DATE)
        info.create_system = 0
        info.external_attr = 0x10
        zf.writestr(info, b"", compress_type=zipfile.ZIP_STORED)
        info = zipfile.ZipInfo("huge/data.pak", DATE)
        info.create_system = 0
        info.external_attr = 0x20
        info.compress_type = zipfile.ZIP_DEFLATED
        with zf.open(info, "w") as out:
            for _ in range(SIZE // RUN):
                kind = rng.choices(kinds, weights)[0]
                if kind == "random":
                    out.write(rng.randbytes(RUN))
                else:
                    pool = pools[kind]
                    start = rng.randrange(len(pool) - RUN)
                    out.write(pool[start:start + RUN])
    os.replace(tmp, output)
    print(f"{output}: 1 folder, 1 file, {SIZE} bytes")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(sys.argv[1])
