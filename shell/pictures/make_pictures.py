#!/usr/bin/env python3
"""Makes the pictures and pointers of the shell's screens (standard library only).

The picture buttons take icons of Debian's adwaita-icon-theme (adwaita/, with
their licence in adwaita/COPYRIGHT) converted to the file names the screens
use; the logo and the two pointers are our own drawings, made here.

    python3 shell/pictures/make_pictures.py            # rewrites the pictures
    python3 shell/pictures/make_pictures.py --preview  # also writes preview.png
"""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.join(HERE, "adwaita")

# Picture files of the screens: (file, source icon of the theme).
ICONS = [
    ("salles.gif", "user-home.png"),
    ("materiel.gif", "computer.png"),
    ("composants2.gif", "drive-harddisk.png"),
    ("pannes.gif", "computer-fail.png"),
    ("logiciels.gif", "system-software-install.png"),
    ("utilisateurs.gif", "system-users.png"),
    ("fournisseur.gif", "x-office-address-book.png"),
    ("contrats.gif", "x-office-document.png"),
    ("prets.gif", "media-optical.png"),
    ("reseau.gif", "network-workgroup.png"),
    ("locate.bmp", "folder-open.png"),
    ("wzlocate.bmp", "edit-find.png"),
]

# GIF has no partial transparency: edges are blended onto the button face.
MATTE = (239, 239, 239)


# ---------------------------------------------------------------- PNG

def read_png(path):
    """RGBA rows of an 8-bit, non-interlaced PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + ": not a PNG")
    pos, idat, palette, trns = 8, b"", None, None
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat += body
    if depth != 8 or interlace:
        raise ValueError(path + ": only 8-bit, non-interlaced PNG files are read")
    bpp = {6: 4, 2: 3, 0: 1, 4: 2, 3: 1}[ctype]
    raw = zlib.decompress(idat)
    stride, prev, rows, k = w * bpp, bytearray(w * bpp), [], 0
    for _ in range(h):
        f, line = raw[k], bytearray(raw[k + 1:k + 1 + stride])
        k += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    out = []
    for line in rows:
        row = []
        for x in range(w):
            s = line[x * bpp:(x + 1) * bpp]
            if ctype == 6:
                row.append(tuple(s))
            elif ctype == 2:
                row.append(tuple(s) + (255,))
            elif ctype == 0:
                row.append((s[0],) * 3 + (255,))
            elif ctype == 4:
                row.append((s[0],) * 3 + (s[1],))
            else:
                alpha = trns[s[0]] if trns and s[0] < len(trns) else 255
                row.append(palette[s[0]] + (alpha,))
        out.append(row)
    return out


def write_png(path, pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
                           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# ---------------------------------------------------------------- BMP

def write_bmp(path, pixels):
    """A 32-bit BMP with its alpha channel (BITMAPV5HEADER), bottom-up."""
    h, w = len(pixels), len(pixels[0])
    body = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    info = (struct.pack("<IiiHHIIiiII", 124, w, h, 1, 32, 3, len(body), 2835, 2835, 0, 0)
            + struct.pack("<IIII", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)  # BI_BITFIELDS masks
            + struct.pack("<I", 0x73524742)  # LCS_sRGB
            + b"\0" * 36 + b"\0" * 12       # endpoints and gammas, unused with sRGB
            + struct.pack("<IIII", 4, 0, 0, 0))  # LCS_GM_IMAGES, no profile
    offset = 14 + len(info)
    open(path, "wb").write(b"BM" + struct.pack("<IHHI", offset + len(body), 0, 0, offset) + info + body)


# ---------------------------------------------------------------- GIF

def blend(p, matte=MATTE):
    r, g, b, a = p
    return tuple((c * a + m * (255 - a)) // 255 for c, m in zip((r, g, b), matte))


def median_cut(colours, count):
    boxes = [sorted(set(colours))]
    while len(boxes) < count:
        boxes.sort(key=lambda box: max(max(c[i] for c in box) - min(c[i] for c in box) for i in range(3)))
        box = boxes.pop()
        if len(box) < 2:
            boxes.append(box)
            break
        axis = max(range(3), key=lambda i: max(c[i] for c in box) - min(c[i] for c in box))
        box.sort(key=lambda c: c[axis])
        boxes += [box[:len(box) // 2], box[len(box) // 2:]]
    return [tuple(sum(c[i] for c in box) // len(box) for i in range(3)) for box in boxes if box]


def lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    table = {(i,): i for i in range(clear)}
    size, nxt, out, bits, nbits = min_size + 1, end + 1, bytearray(), 0, 0

    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 255)
            bits >>= 8
            nbits -= 8

    emit(clear)
    word = ()
    for i in indices:
        cand = word + (i,)
        if cand in table:
            word = cand
            continue
        emit(table[word])
        if nxt < 4096:
            table[cand] = nxt
            nxt += 1
            if nxt > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {(j,): j for j in range(clear)}
            size, nxt = min_size + 1, end + 1
        word = (i,)
    if word:
        emit(table[word])
    emit(end)
    if nbits:
        out.append(bits & 255)
    return bytes(out)


def write_gif(path, pixels):
    """An 8-bit GIF: pixels under half opacity are transparent (index 0)."""
    h, w = len(pixels), len(pixels[0])
    solid = [blend(p) for row in pixels for p in row if p[3] >= 128]
    palette = [(0, 0, 0)] + median_cut(solid, 255) if solid else [(0, 0, 0)]
    palette += [(0, 0, 0)] * (256 - len(palette))
    cache = {}

    def nearest(c):
        if c not in cache:
            cache[c] = 1 + min(range(255), key=lambda i: sum((a - b) ** 2 for a, b in zip(c, palette[i + 1])))
        return cache[c]

    indices = [0 if p[3] < 128 else nearest(blend(p)) for row in pixels for p in row]
    data = lzw(indices, 8)
    blocks = b"".join(bytes((len(data[i:i + 255]),)) + data[i:i + 255] for i in range(0, len(data), 255))
    open(path, "wb").write(
        b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + bytes(c for p in palette for c in p)
        + b"\x21\xF9\x04\x01\x00\x00\x00\x00"  # graphic control: index 0 transparent
        + b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0) + b"\x08" + blocks + b"\x00\x3B")


# ---------------------------------------------------------------- CUR and ANI

def cur_bytes(pixels, hotspot):
    """A Windows cursor file of one 32-bit image with its AND mask."""
    h, w = len(pixels), len(pixels[0])
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_stride = ((w + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        line = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    dib = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0) + xor + mask
    entry = struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, hotspot[0], hotspot[1], len(dib), 22)
    return struct.pack("<HHH", 0, 2, 1) + entry + dib


def ani_bytes(frames, hotspot, jiffies):
    """A RIFF "ACON" animated cursor: its frames in order, each a cursor file."""
    def chunk(kind, body):
        return kind + struct.pack("<I", len(body)) + body + (b"\0" if len(body) % 2 else b"")

    w, h = len(frames[0][0]), len(frames[0])
    anih = struct.pack("<IIIIIIIII", 36, len(frames), len(frames), w, h, 32, 1, jiffies, 1)
    icons = b"".join(chunk(b"icon", cur_bytes(f, hotspot)) for f in frames)
    body = b"ACON" + chunk(b"anih", anih) + chunk(b"LIST", b"fram" + icons)
    return b"RIFF" + struct.pack("<I", len(body)) + body


# ---------------------------------------------------------------- our drawings

def canvas(w, h):
    return [[(0, 0, 0, 0)] * w for _ in range(h)]


def paint(img, inside, colour, samples=4):
    """Fills the shape `inside(x, y)` (pixel coordinates), antialiased."""
    for y in range(len(img)):
        for x in range(len(img[0])):
            hits = sum(inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples)
                       for i in range(samples) for j in range(samples))
            if hits:
                a = colour[3] * hits / (samples * samples) / 255
                r, g, b, base = img[y][x]
                out_a = a + base / 255 * (1 - a)
                mix = [(colour[k] * a + (r, g, b)[k] * base / 255 * (1 - a)) / out_a for k in range(3)]
                img[y][x] = tuple(int(round(c)) for c in mix) + (int(round(out_a * 255)),)


def polygon(points):
    def inside(x, y):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def ring(cx, cy, r_out, r_in=0.0):
    return lambda x, y: r_in ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out ** 2


def logo():
    """Brevanne's logo: a blue disc, a white rising curve and three steps."""
    img = canvas(96, 96)
    paint(img, ring(48, 48, 46), (24, 72, 140, 255))
    paint(img, ring(48, 48, 46, 42), (240, 180, 40, 255))
    for i, h in enumerate((18, 30, 42)):
        x = 24 + i * 17
        paint(img, polygon([(x, 68), (x + 12, 68), (x + 12, 68 - h), (x, 68 - h)]), (255, 255, 255, 255))
    paint(img, polygon([(20, 74), (76, 74), (76, 78), (20, 78)]), (240, 180, 40, 255))
    return img


ARROW = [(1, 1), (1, 23), (7, 18), (11, 27), (15, 25), (11, 17), (19, 17)]


def arrow_pointer(badge_colour, badge=None):
    """A white arrow with a black outline, and a badge at its lower right."""
    img = canvas(32, 32)
    paint(img, polygon(ARROW), (0, 0, 0, 255), samples=1)
    inner = [(2.2, 3.5), (2.2, 20.6), (7.4, 16.2), (11.6, 25.6), (13.6, 24.6), (9.4, 15.9), (16.6, 15.9)]
    paint(img, polygon(inner), (255, 255, 255, 255), samples=1)
    if badge:
        badge(img, badge_colour)
    return img


def question_badge(img, colour):
    paint(img, ring(24, 22, 7.5), (0, 0, 0, 255), samples=1)
    paint(img, ring(24, 22, 6.5), colour, samples=1)
    paint(img, ring(24, 20, 3.2, 1.6), (255, 255, 255, 255), samples=1)
    paint(img, polygon([(20.4, 20), (22, 20), (22, 18), (20.4, 18)]), colour, samples=1)
    paint(img, polygon([(24.8, 22.6), (23.2, 22.6), (23.2, 25), (24.8, 25)]), (255, 255, 255, 255), samples=1)
    paint(img, polygon([(23.2, 26), (24.8, 26), (24.8, 27.6), (23.2, 27.6)]), (255, 255, 255, 255), samples=1)


def gardalis_badge(turn):
    """A small disc of the program's blue with a dot going round it."""
    def badge(img, colour):
        paint(img, ring(24, 22, 7.5), (0, 0, 0, 255), samples=1)
        paint(img, ring(24, 22, 6.5), colour, samples=1)
        angle = turn * math.pi / 2
        paint(img, ring(24 + 3.5 * math.cos(angle), 22 + 3.5 * math.sin(angle), 2), (255, 255, 255, 255), samples=1)
    return badge


# ---------------------------------------------------------------- main

def main():
    made = {}
    for name, source in ICONS:
        pixels = read_png(os.path.join(SOURCE, source))
        (write_gif if name.endswith(".gif") else write_bmp)(os.path.join(HERE, name), pixels)
        made[name] = pixels
    made["brevlogo.bmp"] = logo()
    write_bmp(os.path.join(HERE, "brevlogo.bmp"), made["brevlogo.bmp"])
    blue = (24, 72, 140, 255)
    help_cursor = arrow_pointer(blue, question_badge)
    open(os.path.join(HERE, "help.cur"), "wb").write(cur_bytes(help_cursor, (1, 1)))
    frames = [arrow_pointer(blue, gardalis_badge(t)) for t in range(4)]
    open(os.path.join(HERE, "gardalis.ani"), "wb").write(ani_bytes(frames, (1, 1), 10))
    made["help.cur"], made["gardalis.ani"] = help_cursor, frames[0]
    if "--preview" in sys.argv:
        tiles = list(made.values())
        size = 96
        sheet = canvas(size * len(tiles), size)
        for i, t in enumerate(tiles):
            for y, row in enumerate(t):
                for x, p in enumerate(row):
                    sheet[y][i * size + x] = blend(p, (200, 200, 200)) + (255,)
        write_png(os.path.join(HERE, "preview.png"), sheet)


if __name__ == "__main__":
    main()
