#!/usr/bin/env python3
"""Makes the pictures of the rooms form (standard library only), all our own drawings.

The planning toggles are flat red and green squares (JPEG, written by the small
baseline encoder below); the equipment grid's pictures of the kinds of machine
are drawn with the shapes of the shell's picture script and written as GIF by it.

    python3 records/pictures/make_pictures.py
"""
import importlib.util
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SHELL = os.path.join(HERE, "..", "..", "shell", "pictures", "make_pictures.py")

spec = importlib.util.spec_from_file_location("shell_pictures", SHELL)
shell = importlib.util.module_from_spec(spec)
spec.loader.exec_module(shell)
canvas, paint, polygon, ring, write_gif = shell.canvas, shell.paint, shell.polygon, shell.ring, shell.write_gif


# ---------------------------------------------------------------- JPEG of one colour

def write_flat_jpeg(path, size, rgb):
    """A baseline JPEG of one colour: every 8x8 block holds its DC term alone."""
    r, g, b = rgb
    ycc = (0.299 * r + 0.587 * g + 0.114 * b,
           128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
           128 + 0.5 * r - 0.418688 * g - 0.081312 * b)
    dc = [int(round(8 * (v - 128))) for v in ycc]  # DCT of a flat block, quantised by 1
    bits, nbits, out = 0, 0, bytearray()

    def put(value, length):
        nonlocal bits, nbits
        for i in range(length - 1, -1, -1):
            bits = (bits << 1) | ((value >> i) & 1)
            nbits += 1
            if nbits == 8:
                out.append(bits)
                if bits == 0xFF:
                    out.append(0)
                bits, nbits = 0, 0

    previous = [0, 0, 0]
    blocks = (size // 8) ** 2
    for _ in range(blocks):
        for c in range(3):
            diff = dc[c] - previous[c]
            previous[c] = dc[c]
            category = abs(diff).bit_length()
            put(category, 4)  # DC table: categories 0..11, four-bit codes
            if category:
                put(diff if diff > 0 else diff + (1 << category) - 1, category)
            put(0, 1)  # AC table: end of block alone, code "0"
    if nbits:
        put((1 << (8 - nbits)) - 1, 8 - nbits)

    def segment(marker, body):
        return bytes((0xFF, marker)) + struct.pack(">H", len(body) + 2) + body

    dht = (bytes([0x00]) + bytes([0, 0, 0, 12] + [0] * 12) + bytes(range(12))
           + bytes([0x10]) + bytes([1] + [0] * 15) + bytes([0]))
    data = (b"\xFF\xD8"
            + segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
            + segment(0xDB, bytes([0]) + bytes([1] * 64))
            + segment(0xC0, struct.pack(">BHHB", 8, size, size, 3) + bytes([1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0]))
            + segment(0xC4, dht)
            + segment(0xDA, bytes([3, 1, 0, 2, 0, 3, 0, 0, 63, 0]))
            + bytes(out) + b"\xFF\xD9")
    open(path, "wb").write(data)


# ---------------------------------------------------------------- machines

GREY, DARK, LIGHT = (150, 150, 158, 255), (60, 60, 70, 255), (225, 225, 230, 255)
BLUE, WHITE, BEIGE = (60, 120, 200, 255), (255, 255, 255, 255), (220, 205, 170, 255)


def box(x1, y1, x2, y2):
    return polygon([(x1, y1), (x2, y1), (x2, y2), (x1, y2)])


def monitor(img, x1, y1, x2, y2, screen):
    paint(img, box(x1, y1, x2, y2), DARK)
    paint(img, box(x1 + 2, y1 + 2, x2 - 2, y2 - 2), screen)


def pc():
    img = canvas(32, 32)
    monitor(img, 2, 3, 22, 19, BLUE)
    paint(img, box(10, 19, 14, 23), GREY)
    paint(img, box(5, 23, 19, 25), GREY)
    paint(img, box(24, 6, 30, 28), GREY)
    paint(img, box(25, 9, 29, 10), DARK)
    paint(img, ring(27, 24, 1.2), (80, 200, 80, 255))
    return img


def ecran():
    img = canvas(32, 32)
    monitor(img, 2, 3, 30, 22, (30, 40, 60, 255))
    paint(img, box(13, 22, 19, 26), GREY)
    paint(img, box(7, 26, 25, 28), GREY)
    return img


def imprimante():
    img = canvas(32, 32)
    paint(img, box(8, 3, 24, 13), WHITE)
    paint(img, box(8, 3, 24, 4), LIGHT)
    paint(img, box(2, 12, 30, 25), GREY)
    paint(img, box(6, 22, 26, 29), WHITE)
    paint(img, ring(26, 16, 1.3), (80, 200, 80, 255))
    return img


def autocom():
    img = canvas(32, 32)
    paint(img, box(2, 8, 30, 24), GREY)
    for i in range(6):
        paint(img, box(5 + i * 4, 17, 7 + i * 4, 21), DARK)
        paint(img, ring(6 + i * 4, 12, 1.1), (80, 200, 80, 255) if i % 2 else (240, 180, 40, 255))
    return img


def table():
    img = canvas(32, 32)
    paint(img, polygon([(2, 24), (8, 8), (30, 8), (24, 24)]), DARK)
    paint(img, polygon([(6, 21), (10, 11), (26, 11), (22, 21)]), LIGHT)
    paint(img, polygon([(20, 28), (29, 13), (31, 14), (22, 29)]), BLUE)
    return img


def scanner():
    img = canvas(32, 32)
    paint(img, box(2, 12, 30, 25), GREY)
    paint(img, box(2, 10, 30, 13), DARK)
    paint(img, box(5, 16, 27, 18), (120, 230, 255, 255))
    paint(img, ring(26, 22, 1.3), (80, 200, 80, 255))
    return img


def mac():
    img = canvas(32, 32)
    paint(img, box(6, 2, 26, 27), BEIGE)
    paint(img, box(9, 5, 23, 16), (40, 50, 70, 255))
    paint(img, box(15, 20, 23, 21), DARK)
    paint(img, box(8, 27, 24, 30), BEIGE)
    return img


def autre():
    img = canvas(32, 32)
    paint(img, box(4, 6, 28, 26), GREY)
    paint(img, ring(16, 13, 5, 2.6), WHITE)
    paint(img, box(9, 12, 14, 15), GREY)
    paint(img, box(14.7, 16, 17.3, 19), WHITE)
    paint(img, ring(16, 22, 1.5), WHITE)
    return img


def main():
    write_flat_jpeg(os.path.join(HERE, "rouge.jpg"), 24, (220, 30, 30))
    write_flat_jpeg(os.path.join(HERE, "vert.jpg"), 24, (40, 180, 60))
    for name, draw in (("pc.gif", pc), ("ecran.gif", ecran), ("imp.gif", imprimante), ("auto.gif", autocom),
                       ("table.gif", table), ("scanner.gif", scanner), ("mac.gif", mac), ("autre.gif", autre)):
        write_gif(os.path.join(HERE, name), draw())


if __name__ == "__main__":
    main()
