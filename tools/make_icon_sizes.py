#!/usr/bin/env python3
"""Makes the icon file hold the sizes the Windows shell asks for.

Keeps the 32 x 32, 16-colour picture as it is (first, so that whatever reads
one image of the file gets it) and adds 16, 24 and 48 px images drawn from it
by averaging the area each new pixel covers, and a 256 px one of its pixels
each made 8 x 8 (as PNG, as the shell stores that size). Run it again after
changing the picture: it reads only the 32 x 32 one.

Usage: tools/make_icon_sizes.py window/linesieve.ico
"""
import struct
import sys
import zlib


def read_picture(data):
    """The 32 x 32 entry's bytes and its pixels as rows of (r, g, b, a)."""
    _, kind, count = struct.unpack_from("<HHH", data, 0)
    assert kind == 1, "not an icon file"
    for i in range(count):
        width, height, colours, _, planes, bits, size, offset = struct.unpack_from(
            "<BBBBHHII", data, 6 + 16 * i)
        if width == 32 and height == 32 and bits == 4:
            entry = data[offset:offset + size]
            break
    else:
        raise SystemExit("no 32 x 32, 16-colour picture in the file")
    header_size, w, h2, _, bpp = struct.unpack_from("<IiiHH", entry, 0)
    palette = [struct.unpack_from("<BBBB", entry, header_size + 4 * c) for c in range(16)]
    xor_offset = header_size + 16 * 4
    xor_stride = (32 * 4 + 31) // 32 * 4
    and_offset = xor_offset + xor_stride * 32
    and_stride = (32 + 31) // 32 * 4
    rows = []
    for y in range(32):  # bottom-up in the file
        src = 31 - y
        row = []
        for x in range(32):
            byte = entry[xor_offset + src * xor_stride + x // 2]
            index = byte >> 4 if x % 2 == 0 else byte & 15
            b, g, r, _ = palette[index]
            masked = entry[and_offset + src * and_stride + x // 8] >> (7 - x % 8) & 1
            row.append((r, g, b, 0 if masked else 255))
        rows.append(row)
    return (colours, planes, bits), entry, rows


def area_scaled(rows, size):
    """Each new pixel the average of the source area it covers, weighted by
    alpha so that transparent pixels lend it no colour."""
    scale = 32 / size
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            totals = [0.0] * 4
            area = 0.0
            y0, y1 = y * scale, (y + 1) * scale
            x0, x1 = x * scale, (x + 1) * scale
            for sy in range(int(y0), min(32, int(y1 + 0.999999))):
                wy = min(y1, sy + 1) - max(y0, sy)
                for sx in range(int(x0), min(32, int(x1 + 0.999999))):
                    wx = min(x1, sx + 1) - max(x0, sx)
                    weight = wx * wy
                    r, g, b, a = rows[sy][sx]
                    totals[0] += r * a * weight
                    totals[1] += g * a * weight
                    totals[2] += b * a * weight
                    totals[3] += a * weight
                    area += weight
            alpha = totals[3] / area
            if totals[3] > 0:
                colour = [round(t / totals[3]) for t in totals[:3]]
            else:
                colour = [0, 0, 0]
            row.append((*colour, round(alpha)))
        out.append(row)
    return out


def bitmap_entry(rows):
    """A 32-bit DIB with alpha, and its AND mask, as icons hold them."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    and_stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(and_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def png_entry(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    (colours, planes, bits), original, rows = read_picture(data)
    entries = [(32, colours, planes, bits, original)]
    for size in (16, 24, 48):
        entries.append((size, 0, 1, 32, bitmap_entry(area_scaled(rows, size))))
    big = [[p for p in row for _ in range(8)] for row in rows for _ in range(8)]
    entries.append((256, 0, 1, 32, png_entry(big)))
    out = bytearray(struct.pack("<HHH", 0, 1, len(entries)))
    offset = 6 + 16 * len(entries)
    for size, colours, planes, bits, body in entries:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, planes, bits,
                           len(body), offset)
        offset += len(body)
    for entry in entries:
        out += entry[4]
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
