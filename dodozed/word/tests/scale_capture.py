#!/usr/bin/python3
"""Turns a capture made by `capgen synthetic` into one whose every diagram the Word export
takes: each diagram row gets a type with a picture (task details and types without a picture
become one of those with) and a CompFlag of 1. With --same-name every diagram has the model's
first name, so that all bookmark names come out equal.

  scale_capture.py IN OUT [--same-name]
"""
import struct
import sys

DIAGRAM_ROW = 2
# Types and subtypes with a picture, task details (15) left out.
KINDS = [(14, 1), (18, 1), (22, 1), (3, 2), (5, 1), (20, 1), (1, 1), (6, 1)]
WITH_PICTURE = {1, 3, 5, 6, 14, 18, 20, 22}


def main():
    src, dst = sys.argv[1], sys.argv[2]
    same_name = "--same-name" in sys.argv[3:]
    with open(src, "rb") as f:
        data = bytearray(f.read())
    at = 0
    first_name = None
    n = 0
    while at + 8 <= len(data):
        code, size = struct.unpack_from("<II", data, at)
        body = at + 8
        if code == 5 and first_name is None:  # the first name row
            first_name = struct.unpack_from("<i", data, body)[0]
        if code == DIAGRAM_ROW and size >= 24:
            dtype = data[body + 20]
            if dtype not in WITH_PICTURE:
                dtype, sub = KINDS[n % len(KINDS)]
                data[body + 20] = dtype
                data[body + 21] = sub
            data[body + 22] = 1  # CompFlag
            if same_name and first_name is not None:
                struct.pack_into("<i", data, body + 8, first_name)
            n += 1
        at = body + size
    with open(dst, "wb") as f:
        f.write(data)
    print("scale_capture: %d diagrams in %s" % (n, dst))


if __name__ == "__main__":
    main()
