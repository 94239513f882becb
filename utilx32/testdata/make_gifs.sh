#!/usr/bin/env bash
# Makes the GIF fixtures of the decoder tests with ImageMagick, an encoder independent of ours:
# a 4 x 3 picture whose pixels the tests name, and a colourful pattern (pixel (x, y): red
# x*255/(w-1), green y*255/(h-1), blue (x*y) mod 256, reduced to 256 colours) whose expected
# pixels ImageMagick writes as a binary PPM beside it.
# Run from this folder; the fixtures are checked in, so the tests need no ImageMagick.
set -euo pipefail
convert=${CONVERT:-/usr/bin/convert}
pattern() {  # width height -> plain PPM on stdout
  python3 - "$1" "$2" <<'PY'
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
print("P3\n%d %d\n255" % (w, h))
for y in range(h):
    print(" ".join("%d %d %d" % (x * 255 // max(w - 1, 1), y * 255 // max(h - 1, 1), (x * y) % 256) for x in range(w)))
PY
}
# Few colours: a 4 x 3 picture of exactly these pixels.
printf 'P3\n4 3\n255\n255 0 0  0 255 0  0 0 255  255 255 255\n0 0 0  255 0 0  0 255 0  0 0 255\n255 255 0  255 255 0  0 255 255  0 255 255\n' >small.ppm
"$convert" small.ppm small.gif
# Many colours and enough pixels for the code table to fill up and start again.
pattern 150 100 >pattern.ppm
"$convert" pattern.ppm -dither None -colors 256 pattern.gif
"$convert" pattern.gif -interlace GIF pattern-interlaced.gif
"$convert" pattern.gif -depth 8 ppm:pattern-expected.ppm
"$convert" pattern-interlaced.gif -depth 8 ppm:- | cmp - pattern-expected.ppm
# Transparency: the small picture with its white pixel transparent.
"$convert" small.ppm -transparent white small-transparent.gif
rm -f small.ppm pattern.ppm
