#!/usr/bin/env python3
"""Writes 8-bit RLE BMPs for the benchmarks, which ImageMagick cannot make at every size:
  rle8.py from PLAIN8.bmp OUT.bmp    the rows of an uncompressed 8-bit BMP, RLE-coded
  rle8.py bands W H OUT.bmp          W x H pixels of bands of runs of 40 pixels (rows repeat)
Runs of 3 or more equal pixels are coded as runs, the rest as pixels given one by one."""
import struct
import sys


def encode_row(row):
    out, i, n = bytearray(), 0, len(row)
    while i < n:
        j = i
        while j < n and j - i < 255 and row[j] == row[i]:
            j += 1
        if j - i >= 3 or n - i < 3:
            out += bytes([j - i, row[i]])
            i = j
            continue
        k = i
        while k < n and k - i < 255 and not (k + 2 < n and row[k] == row[k + 1] == row[k + 2]):
            k += 1
        if k - i < 3:
            for t in range(i, k):
                out += bytes([1, row[t]])
        else:
            out += bytes([0, k - i]) + bytes(row[i:k]) + (b"\0" if (k - i) % 2 else b"")
        i = k
    return out + b"\0\0"


def write(path, w, h, coded_rows, palette):
    data = bytearray()
    for coded in coded_rows:
        data += coded
    data += b"\0\1"
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 1, len(data), 2835, 2835, 256, 0)
    offset = 14 + 40 + 1024
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + palette + data)


if sys.argv[1] == "from":
    b = open(sys.argv[2], "rb").read()
    offset = struct.unpack("<I", b[10:14])[0]
    w, h = struct.unpack("<ii", b[18:26])
    bits, compression = struct.unpack("<HI", b[28:34])
    assert bits == 8 and compression == 0, "an uncompressed 8-bit BMP is wanted"
    stride = (w + 3) & ~3
    rows = (encode_row(b[offset + y * stride : offset + y * stride + w]) for y in range(h))
    write(sys.argv[3], w, h, rows, b[54 : 54 + 1024])
else:
    w, h = int(sys.argv[2]), int(sys.argv[3])
    palette = b"".join(bytes([i, 255 - i, (i * 7) & 255, 0]) for i in range(256))
    bands = {}

    def rows():
        for y in range(h):
            k = y // 100
            if k not in bands:
                bands.clear()
                bands[k] = encode_row(bytes(((x // 40) + k) & 255 for x in range(w)))
            yield bands[k]

    write(sys.argv[4], w, h, rows(), palette)
