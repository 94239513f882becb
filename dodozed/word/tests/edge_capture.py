#!/usr/bin/python3
"""Writes a capture of the host's messages with the Word export's edge cases: a diagram with
ISN 42 and an alternative name, task details and an incomplete diagram (both left out), names
with characters outside A to Z (ANSI umlauts, "&", "<"), two names whose bookmark names are
equal, a name longer than a bookmark may be, and a diagram without a picture.

  edge_capture.py OUT PICTURE_FOLDER
"""
import struct
import sys


def field(text, size):
    raw = text.encode("cp1252")[:size]
    return raw + b"\0" * (size - len(raw))


def message(code, payload=b""):
    return struct.pack("<II", code, len(payload)) + payload


def diagram(isn, dtype, sub, name_isn, alt_isn=0, comp=1, title=""):
    r = bytearray(152)
    struct.pack_into("<iii", r, 8, name_isn, alt_isn, isn)
    struct.pack_into("<BBBB", r, 20, dtype, sub, comp, 1)
    struct.pack_into("<i", r, 28, 1)  # no parent diagram
    r[68:68 + 81] = field(title, 81)
    return bytes(r)


NAMES = [
    (1, "Order_Entry"),
    (2, "OE & <fast>"),
    (3, "Credit check"),
    (4, "Draft process"),
    (5, "Kunden Gr\xf6\xdfe & Preise"),
    (6, "Kunden-Gr\xf6\xdfe & Preise"),
    (7, "Organisation of the northern European sales regions 2026"),
    (8, "Interface table"),
]
DIAGRAMS = [
    (42, 14, 1, 1, 2, 1),   # ISN 42: 000042.wmf; alternative name with & and <
    (43, 15, 1, 3, 0, 1),   # task details: never exported
    (44, 14, 1, 4, 0, 0),   # CompFlag 0: left out
    (45, 22, 1, 5, 0, 1),   # CL_KundenGrePreise
    (46, 22, 2, 6, 0, 1),   # the same bookmark name again
    (47, 18, 1, 7, 0, 1),   # bookmark name cut to 40 characters
    (48, 2, 1, 8, 0, 1),    # no picture
]


def main():
    out, pictures = sys.argv[1], sys.argv[2]
    c = message(0)
    c += message(4, struct.pack("<Ii", 0, len(NAMES)))
    for isn, text in NAMES:
        c += message(5, struct.pack("<i", isn) + field(text, 65) + b"\0\0\0")
    c += message(6)
    header = field("C:\\Models\\Edge", 256) + field("Edge cases & <more>", 65) + field("C:\\Models\\Edge\\HTML", 256)
    c += message(7, header + field(pictures, 256))
    for isn, dtype, sub, name, alt, comp in DIAGRAMS:
        c += message(2, diagram(isn, dtype, sub, name, alt, comp))
    c += message(3)
    with open(out, "wb") as f:
        f.write(c)


if __name__ == "__main__":
    main()
