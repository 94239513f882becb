// Windows metafiles (WMF) with a placeable header, drawn from a few primitives: enough for
// diagram-like pictures with framed, filled boxes, lines and labels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wmfgen {

/// A colour as Windows stores it: 0x00BBGGRR.
constexpr uint32_t Rgb(int r, int g, int b) {
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

/// A picture of `width` x `height` logical units at 1440 units to the inch. A black pen and
/// two fonts (titles and labels, Arial) are set up at the start.
class Metafile {
 public:
  Metafile(int width, int height);

  /// A framed box filled with `fill`.
  void Box(int left, int top, int right, int bottom, uint32_t fill);
  void Line(int x1, int y1, int x2, int y2);
  /// A filled triangle (the head of an arrow), in the pen's colour.
  void Triangle(int x1, int y1, int x2, int y2, int x3, int y3);
  /// 8-bit text with its top left corner at (x, y), in the title or the label font.
  void Text(int x, int y, const std::string& text, bool title);

  /// The file: placeable header, standard header, the records, the end record.
  std::string Bytes() const;

  static constexpr int kTitleHeight = 240;  // logical units: 1/6 inch
  static constexpr int kLabelHeight = 160;

 private:
  void Record(uint16_t function, const std::vector<uint16_t>& params);
  void Font(int height, bool bold);

  int width_, height_;
  std::vector<uint16_t> records_;  // in words
  uint32_t max_record_ = 0;
};

/// One box of a picture: its label and its fill colour.
struct Box {
  std::string label;
  uint32_t fill;
};

/// A diagram-like picture: a frame with the title, and one box per object in a grid (up to
/// nine, the rest counted), each joined to the next by an arrow.
std::string DiagramPicture(const std::string& title, const std::vector<Box>& boxes);

}  // namespace wmfgen
