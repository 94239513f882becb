// The GIF writer read back by our GIF reader: every pixel must come back, for pictures that
// are mostly long runs (the diagrams), noise, and both together over many rows, so that the
// string table fills up and starts afresh many times.
#include "dodozed/html/gif.h"

#include <gtest/gtest.h>

#include <random>

#include "utilx32/gif_decoder.h"

namespace talvo::html {
namespace {

std::vector<Rgb> Palette(int n) {
  std::vector<Rgb> p;
  for (int i = 0; i < n; ++i) p.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7});
  return p;
}

void ExpectSamePixels(const IndexedImage& img) {
  GifImage back;
  ASSERT_TRUE(DecodeGif(EncodeGif(img), &back).ok());
  ASSERT_EQ(back.width, img.width);
  ASSERT_EQ(back.height, img.height);
  for (size_t i = 0; i < img.pixels.size(); ++i) {
    const Rgb& c = img.palette[img.pixels[i]];
    uint32_t want = 0xFF000000u | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    ASSERT_EQ(back.pixels[i], want) << "pixel " << i;
  }
}

TEST(GifTest, EveryPixelComesBack) {
  std::mt19937 rng(5);
  struct Case {
    const char* what;
    int width, height, colours;
    int boxes;   // filled rectangles and lines over the background
    int noise;   // single pixels of any colour
  };
  const Case cases[] = {
      {"one colour", 1100, 700, 6, 0, 0},
      {"diagram", 1100, 760, 6, 15, 0},
      {"diagram with noise", 640, 900, 6, 12, 3000},
      {"two colours", 300, 200, 2, 5, 500},
      {"every colour, noise only", 257, 300, 256, 0, 77100},
      {"one pixel", 1, 1, 2, 0, 0},
      {"one row", 5000, 1, 16, 40, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IndexedImage img(c.width, c.height, Palette(c.colours));
    for (int b = 0; b < c.boxes; ++b) {
      int x = rng() % c.width, y = rng() % c.height;
      img.FillRect(x, y, x + 1 + rng() % 400, y + 1 + rng() % 200, rng() % c.colours);
      img.Line(rng() % c.width, rng() % c.height, rng() % c.width, rng() % c.height, rng() % c.colours);
    }
    for (int k = 0; k < c.noise; ++k) img.Set(rng() % c.width, rng() % c.height, rng() % c.colours);
    ExpectSamePixels(img);
  }
}

TEST(GifTest, RectanglesAreCutAtTheEdges) {
  IndexedImage img(10, 6, Palette(3));
  img.FillRect(-5, 4, 3, 99, 1);  // the bottom left corner only
  img.FillRect(8, -2, 20, 1, 2);  // the top right corner only
  img.FillRect(4, 2, 4, 5, 2);    // empty
  std::string rows;
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) rows += static_cast<char>('0' + img.pixels[y * img.width + x]);
    rows += '|';
  }
  EXPECT_EQ(rows, "0000000022|0000000000|0000000000|0000000000|1110000000|1110000000|");
}

}  // namespace
}  // namespace talvo::html
