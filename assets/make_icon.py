#!/usr/bin/env python3
"""Draws Thumbrix's icon in 16 colours at 32 x 32 and 16 x 16 and writes them as PNG files.

The icon: a large picture (sky, hill, sun) with a small copy of it in a dark red frame at its
lower right, the thumbnail the program makes. Run it from this folder to remake the PNGs.
"""
import struct
import zlib

PALETTE = {  # the 16-colour palette's entries used here
    "K": (0, 0, 0), "R": (128, 0, 0), "W": (255, 255, 255), "B": (0, 0, 255),
    "C": (0, 255, 255), "G": (0, 128, 0), "Y": (255, 255, 0), "S": (192, 192, 192),
}


def picture(size, frame):
    """A landscape of the given size, inside a one-pixel frame of colour `frame`."""
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if x in (0, size - 1) or y in (0, size - 1):
                c = frame
            elif (x - size * 0.7) ** 2 + (y - size * 0.28) ** 2 < (size * 0.13) ** 2:
                c = "Y"
            elif y > size * 0.62 - (size * 0.18) * (1 - abs(x - size * 0.35) / (size * 0.5)):
                c = "G"
            else:
                c = "C"
            row.append(c)
        rows.append(row)
    return rows


def icon(size):
    big = picture(size, "K")
    small = picture(size // 2, "R")
    offset = size - size // 2
    for y in range(size // 2):
        for x in range(size // 2):
            big[offset + y - 0][offset + x - 0] = small[y][x]
    return big


def write_png(path, rows):
    raw = b"".join(b"\0" + bytes(v for c in row for v in PALETTE[c] + (255,)) for row in rows)
    h, w = len(rows), len(rows[0])

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_png("thumbrix-32.png", icon(32))
    write_png("thumbrix-16.png", icon(16))
