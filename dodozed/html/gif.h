// A small GIF writer: one image, a global palette of up to 256 colours, LZW-compressed.
// Used to make the pictures of sample and test models.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvo::html {

struct Rgb {
  uint8_t r, g, b;
};

/// A picture of palette indexes, row by row.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<Rgb> palette;      // 2..256 colours
  std::vector<uint8_t> pixels;   // width * height indexes into palette

  IndexedImage(int w, int h, std::vector<Rgb> pal)
      : width(w), height(h), palette(std::move(pal)), pixels(static_cast<size_t>(w) * h, 0) {}
  void Set(int x, int y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = index;
  }
  void FillRect(int x0, int y0, int x1, int y1, uint8_t index);  // x1, y1 exclusive
  void FrameRect(int x0, int y0, int x1, int y1, uint8_t index);
  void Line(int x0, int y0, int x1, int y1, uint8_t index);
};

/// The GIF89a file of the image; `transparent` is a palette index or -1.
std::string EncodeGif(const IndexedImage& image, int transparent = -1);

}  // namespace talvo::html
