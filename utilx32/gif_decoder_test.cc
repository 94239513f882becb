#include "utilx32/gif_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace talvo {
namespace {

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(UTILX32_TESTDATA) + "/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_FALSE(ss.str().empty()) << name;
  return ss.str();
}

// The binary PPM that ImageMagick wrote for a fixture: header "P6\n<w> <h>\n255\n" and RGB.
std::vector<uint32_t> ExpectedPixels(const std::string& ppm, int* w, int* h) {
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  in >> magic >> *w >> *h >> maxval;
  in.get();
  std::vector<uint32_t> px;
  for (int i = 0; i < *w * *h; ++i) {
    unsigned char rgb[3];
    in.read(reinterpret_cast<char*>(rgb), 3);
    px.push_back(0xFF000000u | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2]);
  }
  return px;
}

TEST(GifDecoder, SmallPictureHasItsPixels) {
  GifImage img;
  ASSERT_TRUE(DecodeGif(Fixture("small.gif"), &img).ok());
  ASSERT_EQ(img.width, 4);
  ASSERT_EQ(img.height, 3);
  const uint32_t want[12] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFFFF0000,
                             0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFFFFFF00, 0xFF00FFFF, 0xFF00FFFF};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(img.pixels[i], want[i]) << "pixel " << i;

  ASSERT_TRUE(DecodeGif(Fixture("small-transparent.gif"), &img).ok());
  EXPECT_EQ(img.pixels[3] >> 24, 0u);  // the white pixel
  EXPECT_EQ(img.pixels[0], 0xFFFF0000u);
}

// Enough pixels and colours that the code table fills up and starts again; the interlaced
// copy stores its rows in four passes.
TEST(GifDecoder, PatternAsAnotherEncoderSeesIt) {
  int w = 0, h = 0;
  std::vector<uint32_t> want = ExpectedPixels(Fixture("pattern-expected.ppm"), &w, &h);
  for (const char* name : {"pattern.gif", "pattern-interlaced.gif"}) {
    GifImage img;
    Status st = DecodeGif(Fixture(name), &img);
    ASSERT_TRUE(st.ok()) << name << ": " << st.message();
    ASSERT_EQ(img.width, w) << name;
    ASSERT_EQ(img.height, h) << name;
    size_t wrong = 0, first_wrong = 0;
    for (size_t i = 0; i < want.size(); ++i)
      if (img.pixels[i] != want[i] && wrong++ == 0) first_wrong = i;
    EXPECT_EQ(wrong, 0u) << name << ": first wrong pixel " << first_wrong;
  }
  int sw = 0, sh = 0;
  ASSERT_TRUE(ReadGifSize(Fixture("pattern.gif"), &sw, &sh).ok());
  EXPECT_EQ(sw, 150);
  EXPECT_EQ(sh, 100);
}

// Damaged files: every cut of a real file and a few forged headers end in an error or a
// partial picture, never in a read past the data (the sanitizers watch).
TEST(GifDecoder, DamagedFilesAreRefusedSafely) {
  std::string gif = Fixture("pattern.gif");
  for (size_t n = 0; n < gif.size(); n += (n < 900 ? 1 : 97)) {
    GifImage img;
    Status st = DecodeGif(std::string_view(gif.data(), n), &img);
    if (st.ok()) {
      EXPECT_EQ(img.pixels.size(), size_t(img.width) * img.height);
    }
  }
  std::string small = Fixture("small.gif");
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"not a GIF", "PNG\x89 nothing here"},
      {"trailer before any image", std::string(small.data(), 0x26) + ";"},
      {"huge screen", [&] {
         std::string s = small;
         s[6] = s[7] = s[8] = s[9] = '\xFF';
         return s;
       }()},
      {"code size 12", [&] {
         std::string s = small;
         s[0x37] = 12;
         return s;
       }()},
  };
  for (const Case& c : cases) {
    GifImage img;
    EXPECT_FALSE(DecodeGif(c.data, &img, 1u << 20).ok()) << c.what;
  }
}

}  // namespace
}  // namespace talvo
