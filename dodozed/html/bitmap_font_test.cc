/*
 * Tests the bitmap font's line wrapping, that each character above the blank draws only inside its
 * own cell, and that a diagram picture depends only on its inputs. The picture test also reads the
 * GIF header to check the size fields.
 */
#include "dodozed/html/bitmap_font.h"

#include <gtest/gtest.h>

#include "dodozed/html/host_pages.h"

namespace talvo::html {
namespace {

TEST(BitmapFontTest, WrapsAtBlanksCutsLongWordsAndMarksWhatIsLeftOut) {
  const struct {
    const char* text;
    size_t chars, lines;
    std::vector<std::string> want;
  } cases[] = {
      {"Check credit limit", 12, 3, {"Check credit", "limit"}},
      {"Check credit limit", 20, 3, {"Check credit limit"}},
      {"  Leading and trailing  ", 10, 3, {"Leading", "and", "trailing"}},
      {"Receivable_account_number", 10, 3, {"Receivable", "_account_n", "umber"}},
      {"one two three four five six", 9, 2, {"one two", "three..."}},
      {"abcdefghijklmnop", 4, 2, {"abcd", "e..."}},
      {"", 10, 2, {}},
      {"text", 0, 2, {}},
  };
  for (const auto& c : cases) {
    // Each case also checks that every line fits the width, including the last kept line. That
    // line gives up its tail to "...", as "three..." does with 8 of its 9 characters, and "e..."
    // does in a 4-character width.
    std::vector<std::string> got = WrapText(c.text, c.chars, c.lines);
    EXPECT_EQ(got, c.want) << "\"" << c.text << "\" in " << c.chars << " x " << c.lines;
    for (const std::string& line : got) EXPECT_LE(line.size(), c.chars) << line;
  }
}

// Pixels of colour `ink` in the rectangle; the rest of the picture must stay paper.
int InkIn(const IndexedImage& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      // Index 0 is the paper of every image made here, so any nonzero index counts as ink and must
      // lie inside the rectangle.
      if (img.pixels[static_cast<size_t>(y) * img.width + x] != 0) {
        EXPECT_TRUE(inside) << x << "," << y;
        ++n;
      }
    }
  return n;
}

TEST(BitmapFontTest, EveryCharacterDrawsInsideItsCell) {
  // Codes 33 to 255, skipping 127, must each leave some ink: characters beyond ASCII draw as a
  // bare letter or as "?", never as nothing. At scale 2 the allowed cell is the text width by 20
  // pixels.
  for (int c = 33; c < 256; ++c) {
    if (c == 127) continue;
    IndexedImage img(40, 40, {{255, 255, 255}, {0, 0, 0}});
    std::string s(1, static_cast<char>(c));
    FontDrawText(&img, 10, 10, s, 1, 2);
    int w = FontTextWidth(s, 2);
    EXPECT_GT(InkIn(img, 10, 10, 10 + w, 10 + kFontLineHeight * 2), 0) << c;
  }
  IndexedImage blank(40, 40, {{255, 255, 255}, {0, 0, 0}});
  FontDrawText(&blank, 0, 0, "   ", 1, 1);
  // The rectangle is empty, so any ink at all fails inside InkIn; a run of blanks has to draw
  // nothing.
  EXPECT_EQ(InkIn(blank, 0, 0, 0, 0), 0);
  EXPECT_EQ(FontTextWidth("", 3), 0);
  // Two advances of 6 pixels, minus the gap after the last character, give 11 pixels.
  EXPECT_EQ(FontTextWidth("ab", 1), 2 * kFontAdvance - 1);
}

TEST(BitmapFontTest, DiagramPicturesAreTheSameForTheSameDiagram) {
  std::vector<PictureBox> boxes = {{"Receive order", 208}, {"Sales", 161}, {"Order arrived", 150}};
  std::string a = DiagramPicture(640, 900, "Business Process: Order to Cash", boxes, 100110);
  EXPECT_EQ(a, DiagramPicture(640, 900, "Business Process: Order to Cash", boxes, 100110));
  boxes[1].label = "Purchasing";
  EXPECT_NE(a, DiagramPicture(640, 900, "Business Process: Order to Cash", boxes, 100110));
  // The logical screen size of the GIF is the picture's size.
  ASSERT_GT(a.size(), 10u);
  // A GIF starts with a six-byte signature followed by the logical screen width and height as
  // little-endian 16-bit values in bytes 6 to 9.
  EXPECT_EQ(static_cast<unsigned char>(a[6]) | (static_cast<unsigned char>(a[7]) << 8), 640);
  EXPECT_EQ(static_cast<unsigned char>(a[8]) | (static_cast<unsigned char>(a[9]) << 8), 900);
  // A diagram without objects and one with more than fit still give a picture.
  EXPECT_FALSE(DiagramPicture(300, 200, "", {}, 1).empty());
  // 40 identical boxes are more than the picture can hold.
  EXPECT_FALSE(DiagramPicture(300, 200, "Many", std::vector<PictureBox>(40, {"Box", 10}), 1).empty());
}

}  // namespace
}  // namespace talvo::html
