#!/usr/bin/env python3
"""Reads an 8-bit RGB or palette PNG with the standard library alone (chunks, CRCs, inflate, the
five row filters, the palette) and writes its pixels as a binary PPM, so a test can check them."""
import struct
import sys
import zlib


def fail(text):
    sys.stderr.write("png_pixels: %s\n" % text)
    sys.exit(1)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("no PNG signature")
    at, header, packed, ended, palette = 8, None, b"", False, None
    while at < len(data) and not ended:
        if at + 8 > len(data):
            fail("chunk header cut short")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length or at + 12 + length > len(data):
            fail("chunk %r cut short" % kind)
        crc, = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            fail("bad CRC in chunk %r" % kind)
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            if length % 3 or length > 768:
                fail("palette of %d bytes" % length)
            palette = body
        elif kind == b"IDAT":
            packed += body
        elif kind == b"IEND":
            ended = True
        at += 12 + length
    if not header or not ended:
        fail("no IHDR or no IEND")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 3) or interlace != 0:
        fail("only 8-bit RGB or palette images without interlace are read")
    if colour == 3 and palette is None:
        fail("a palette image without PLTE")
    channels = 3 if colour == 2 else 1
    raw = zlib.decompress(packed)
    stride = width * channels
    if len(raw) != (stride + 1) * height:
        fail("image data of %d bytes, %d expected" % (len(raw), (stride + 1) * height))
    pixels, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 255
            elif kind == 2:
                row[i] = (row[i] + up) & 255
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4:
                row[i] = (row[i] + paeth(left, up, corner)) & 255
            elif kind != 0:
                fail("unknown filter %d" % kind)
        previous = row
        if colour == 3:
            for index in row:
                if 3 * index + 3 > len(palette):
                    fail("index %d outside the palette" % index)
                pixels += palette[3 * index:3 * index + 3]
        else:
            pixels += row
    return width, height, bytes(pixels)


def main():
    if len(sys.argv) != 3:
        fail("usage: png_pixels.py IMAGE.png OUT.ppm")
    with open(sys.argv[1], "rb") as image:
        width, height, pixels = read_png(image.read())
    with open(sys.argv[2], "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (width, height) + pixels)


main()
