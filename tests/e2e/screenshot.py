"""Pictures of the screen for the end-to-end tests: 8-bit RGB in memory, grabbed from an X
display and read from PNG with ImageMagick, written as PNG by hand. Python standard
library only."""

from __future__ import annotations

import os
import struct
import subprocess
import zlib
from pathlib import Path

# The real ImageMagick, not a stand-in that may sit earlier on PATH.
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"


class HarnessError(AssertionError):
    """A failed expectation: what was expected, what was seen, where the screenshot is."""


class Screenshot:
    """An RGB picture of the X root or part of it, with its PNG beside it for people to look at."""

    def __init__(self, path: Path | None, width: int, height: int, rgb: bytes):
        self.path, self.width, self.height, self.rgb = path, width, height, rgb

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise HarnessError(f"pixel ({x},{y}) is outside the {self.width}x{self.height} screenshot {self.path}")
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i : i + 3])

    def at(self, window, x: int, y: int) -> tuple[int, int, int]:
        """Client point (x, y) of the window, on a picture of its outer rectangle."""
        return self.pixel(x + window["client"][0] - window["rect"][0], y + window["client"][1] - window["rect"][1])

    def crop(self, rect) -> "Screenshot":
        """The part [left,right) x [top,bottom) of rect, clipped to the picture; unsaved."""
        left, top = max(rect[0], 0), max(rect[1], 0)
        right, bottom = min(rect[2], self.width), min(rect[3], self.height)
        rows = [self.rgb[(y * self.width + left) * 3 : (y * self.width + right) * 3] for y in range(top, bottom)]
        return Screenshot(None, right - left, bottom - top, b"".join(rows))

    def save(self, path) -> "Screenshot":
        self.path = Path(path)
        self.path.parent.mkdir(parents=True, exist_ok=True)
        write_png(self.path, self.width, self.height, self.rgb)
        return self

    def region_colours(self, left: int, top: int, right: int, bottom: int) -> dict:
        """How many pixels of each colour the rectangle [left,right) x [top,bottom) holds."""
        counts: dict = {}
        for y in range(max(top, 0), min(bottom, self.height)):
            row = self.rgb[(y * self.width) * 3 : (y * self.width + self.width) * 3]
            for x in range(max(left, 0), min(right, self.width)):
                c = tuple(row[x * 3 : x * 3 + 3])
                counts[c] = counts.get(c, 0) + 1
        return counts


def near(a, b, tolerance: int) -> bool:
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


def whitish(c) -> bool:
    return min(c) >= 200


def grab(env: dict) -> Screenshot:
    """The X root of env's DISPLAY now; unsaved."""
    done = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=env,
                          capture_output=True, timeout=30)
    if done.returncode:
        raise HarnessError(f"import failed: {done.stderr.decode(errors='replace').strip()}")
    return Screenshot(None, *parse_ppm(done.stdout))


def read_png(path) -> Screenshot:
    done = subprocess.run([CONVERT, str(path), "-depth", "8", "ppm:-"], capture_output=True, check=True)
    return Screenshot(Path(path), *parse_ppm(done.stdout))


def parse_ppm(data: bytes) -> tuple[int, int, bytes]:
    """Width, height and 8-bit RGB bytes of a binary PPM (P6), 8 or 16 bits a sample."""
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos : pos + 1].isspace():
            pos += 1
        if data[pos : pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6":
        raise ValueError(f"not a binary PPM: {fields[0]!r}")
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    pixels = data[pos + 1 :]
    if maxval > 255:  # big-endian 16-bit samples: keep the high byte
        pixels = pixels[0 : width * height * 6 : 2]
    if len(pixels) < width * height * 3:
        raise ValueError("truncated PPM")
    return width, height, bytes(pixels[: width * height * 3])


def write_png(path: Path, width: int, height: int, rgb: bytes) -> None:
    def chunk(kind: bytes, body: bytes) -> bytes:
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    stride = width * 3
    raw = b"".join(b"\0" + rgb[y * stride : (y + 1) * stride] for y in range(height))
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")
    path.write_bytes(png)
