#!/usr/bin/env python3
"""Draws the exporter's icons (program and tray, and the pictures of the four large buttons)
as 32x32 true-colour .ico files. Run it in this folder after changing a picture."""
import math
import struct

N = 32


def new():
    return [[(0, 0, 0, 0) for _ in range(N)] for _ in range(N)]


def put(img, x, y, c):
    if 0 <= x < N and 0 <= y < N:
        img[y][x] = c


def rect(img, x0, y0, x1, y1, c):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            put(img, x, y, c)


def disc(img, cx, cy, r, c):
    for y in range(N):
        for x in range(N):
            if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                put(img, x, y, c)


def line(img, x0, y0, x1, y1, w, c):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        disc(img, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, w / 2, c)


BLUE = (40, 90, 190, 255)
DARK = (20, 40, 90, 255)
WHITE = (250, 250, 250, 255)
GREEN = (60, 160, 70, 255)
ORANGE = (215, 100, 40, 255)
RED = (200, 40, 40, 255)
GREY = (120, 120, 120, 255)


def app():
    img = new()
    rect(img, 2, 2, 29, 29, DARK)
    rect(img, 4, 4, 27, 27, BLUE)
    # a small model tree
    rect(img, 13, 7, 18, 11, WHITE)
    rect(img, 6, 20, 11, 24, WHITE)
    rect(img, 20, 20, 25, 24, WHITE)
    line(img, 15.5, 11, 8.5, 20, 2, WHITE)
    line(img, 15.5, 11, 22.5, 20, 2, WHITE)
    return img


def html():
    img = new()
    disc(img, 16, 16, 14, DARK)
    disc(img, 16, 16, 12.5, BLUE)
    disc(img, 11, 12, 5, GREEN)
    disc(img, 20, 21, 6, GREEN)
    line(img, 3.5, 16, 28.5, 16, 1, WHITE)
    line(img, 16, 3.5, 16, 28.5, 1, WHITE)
    return img


def word():
    img = new()
    rect(img, 6, 2, 26, 29, GREY)
    rect(img, 7, 3, 25, 28, WHITE)
    for y in (7, 11, 15, 19, 23):
        rect(img, 9, y, 23, y + 1, BLUE)
    line(img, 3, 9, 6, 22, 2.5, BLUE)
    line(img, 6, 22, 9, 13, 2.5, BLUE)
    line(img, 9, 13, 12, 22, 2.5, BLUE)
    line(img, 12, 22, 15, 9, 2.5, BLUE)
    return img


def ppt():
    img = new()
    rect(img, 2, 5, 29, 26, GREY)
    rect(img, 3, 6, 28, 25, WHITE)
    rect(img, 6, 17, 10, 23, ORANGE)
    rect(img, 13, 12, 17, 23, ORANGE)
    rect(img, 20, 8, 24, 23, ORANGE)
    return img


def close():
    img = new()
    disc(img, 16, 16, 14, RED)
    line(img, 10, 10, 22, 22, 3.5, WHITE)
    line(img, 22, 10, 10, 22, 3.5, WHITE)
    return img


def ico(img):
    pixels = b""
    for y in reversed(range(N)):
        for x in range(N):
            r, g, b, a = img[y][x]
            pixels += struct.pack("BBBB", b, g, r, a)
    mask = b""
    for y in reversed(range(N)):
        bits = 0
        for x in range(N):
            if img[y][x][3] == 0:
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, N, 2 * N, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    data = header + pixels + mask
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", N, N, 0, 0, 1, 32, len(data), 22) + data


def greyed(img):
    """The picture of a disabled button: light grey, keeping the shape."""
    out = new()
    for y in range(N):
        for x in range(N):
            r, g, b, a = img[y][x]
            v = int(0.3 * r + 0.59 * g + 0.11 * b)
            v = 150 + v * 90 // 255
            out[y][x] = (v, v, v, a)
    return out


for name, draw in (("app", app), ("html", html), ("word", word), ("ppt", ppt), ("close", close)):
    with open(name + ".ico", "wb") as f:
        f.write(ico(draw()))
    if name != "app":
        with open(name + "_off.ico", "wb") as f:
            f.write(ico(greyed(draw())))
