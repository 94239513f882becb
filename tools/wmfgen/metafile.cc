/*
 * Builds a Windows metafile as a list of 16-bit words: each drawing call appends records, and
 * Bytes puts the placeable and standard headers in front and the end record after. Created objects
 * take the lowest free slot, so the constructor's creation order fixes slots 0 to 4, and Box frees
 * slot 5 after each box. DiagramPicture lays out a title and up to nine boxes joined by arrows.
 */
#include "metafile.h"

#include <algorithm>

namespace wmfgen {

namespace {

// Record functions.
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePen = 0x02FA;
constexpr uint16_t kCreateBrush = 0x02FC;
constexpr uint16_t kCreateFont = 0x02FB;
constexpr uint16_t kRectangle = 0x041B;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kPolygon = 0x0324;

// Object slots: the pen, the frame's brush, the two fonts and the arrow heads' brush stay; a
// box's brush comes and goes in the next slot (six objects at most).
constexpr uint16_t kPenSlot = 0, kWhiteBrushSlot = 1, kTitleFontSlot = 2, kLabelFontSlot = 3, kInkBrushSlot = 4,
                   kBoxBrushSlot = 5;

// Keeps the low 16 bits in two's complement, so W(-200) is 0xFF38; values beyond the int16 range
// wrap.
uint16_t W(int v) { return static_cast<uint16_t>(static_cast<int16_t>(v)); }
// Lo and Hi split a 32-bit value into the words that record sizes and colours are stored as, low
// word first.
uint16_t Lo(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
uint16_t Hi(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

}  // namespace

Metafile::Metafile(int width, int height) : width_(width), height_(height) {
  Record(kSetMapMode, {8});  // MM_ANISOTROPIC: the window below maps onto the picture's box
  Record(kSetWindowOrg, {0, 0});
  // Coordinates are stored in reverse order, height before width, as in every record here except
  // the polygon.
  Record(kSetWindowExt, {W(height), W(width)});
  Record(kSetBkMode, {1, 0});     // TRANSPARENT
  Record(kSetTextAlign, {0, 0});  // TA_TOP | TA_LEFT
  Record(kSetTextColor, {Lo(Rgb(0, 0, 0)), Hi(Rgb(0, 0, 0))});
  Record(kCreatePen, {0, 20, 0, Lo(Rgb(40, 40, 40)), Hi(Rgb(40, 40, 40))});  // solid, 20 units wide
  Record(kSelectObject, {kPenSlot});
  Record(kCreateBrush, {0, Lo(Rgb(255, 255, 255)), Hi(Rgb(255, 255, 255)), 0});
  Record(kSelectObject, {kWhiteBrushSlot});
  Font(kTitleHeight, true);
  Font(kLabelHeight, false);
  Record(kCreateBrush, {0, Lo(Rgb(40, 40, 40)), Hi(Rgb(40, 40, 40)), 0});  // arrow heads
}

void Metafile::Font(int height, bool bold) {
  // A negative height asks for the character height rather than the cell height.
  std::vector<uint16_t> p = {W(-height), 0, 0, 0, W(bold ? 700 : 400),
                             0,        // italic, underline
                             0,        // strike-out, ANSI character set
                             0,        // output and clip precision
                             0x2200};  // default quality; variable pitch, Swiss family
  std::string face = "Arial";
  // The face is padded with NULs to 32 bytes and packed two bytes a word, low byte first: 16
  // words.
  face.resize(32, '\0');
  for (size_t i = 0; i < face.size(); i += 2)
    p.push_back(
        static_cast<uint16_t>(static_cast<unsigned char>(face[i]) | (static_cast<unsigned char>(face[i + 1]) << 8)));
  Record(kCreateFont, p);
}

void Metafile::Record(uint16_t function, const std::vector<uint16_t>& params) {
  // The size in words includes the two size words and the function word, so a one-parameter
  // SelectObject is 4 words; max_record_ feeds the header.
  uint32_t size = static_cast<uint32_t>(3 + params.size());
  records_.push_back(Lo(size));
  records_.push_back(Hi(size));
  records_.push_back(function);
  records_.insert(records_.end(), params.begin(), params.end());
  max_record_ = std::max(max_record_, size);
}

void Metafile::Box(int left, int top, int right, int bottom, uint32_t fill) {
  Record(kCreateBrush, {0, Lo(fill), Hi(fill), 0});
  Record(kSelectObject, {kBoxBrushSlot});
  Record(kRectangle, {W(bottom), W(right), W(top), W(left)});
  // The white brush goes back in before the delete, so the box brush is never deleted while
  // selected and slot 5 is free for the next box.
  Record(kSelectObject, {kWhiteBrushSlot});
  Record(kDeleteObject, {kBoxBrushSlot});
}

void Metafile::Line(int x1, int y1, int x2, int y2) {
  Record(kMoveTo, {W(y1), W(x1)});
  Record(kLineTo, {W(y2), W(x2)});
}

void Metafile::Triangle(int x1, int y1, int x2, int y2, int x3, int y3) {
  Record(kSelectObject, {kInkBrushSlot});
  // Polygon takes the point count and then x, y pairs in natural order.
  Record(kPolygon, {3, W(x1), W(y1), W(x2), W(y2), W(x3), W(y3)});
  Record(kSelectObject, {kWhiteBrushSlot});
}

void Metafile::Text(int x, int y, const std::string& text, bool title) {
  Record(kSelectObject, {title ? kTitleFontSlot : kLabelFontSlot});
  std::string s = text.substr(0, 200);
  std::vector<uint16_t> p = {static_cast<uint16_t>(s.size())};
  // The length word holds the unpadded byte count while the text is padded to whole words; "abc"
  // gives 2 words and an 8-word record.
  if (s.size() % 2) s.push_back('\0');
  for (size_t i = 0; i < s.size(); i += 2)
    p.push_back(static_cast<uint16_t>(static_cast<unsigned char>(s[i]) | (static_cast<unsigned char>(s[i + 1]) << 8)));
  p.push_back(W(y));
  p.push_back(W(x));
  Record(kTextOut, p);
}

std::string Metafile::Bytes() const {
  std::vector<uint16_t> body = records_;
  body.push_back(3);  // the end record
  body.push_back(0);
  body.push_back(0);
  uint32_t words = static_cast<uint32_t>(9 + body.size());

  std::string out;
  std::vector<uint16_t> placeable = {0xCDD7, 0x9AC6, 0, 0, 0, W(width_), W(height_), 1440, 0, 0};
  uint16_t sum = 0;
  // The checksum is the XOR of the ten words before it; with 1440 units to the inch, 8640 by 5760
  // units span 6 by 4 inches.
  for (uint16_t v : placeable) sum ^= v;
  placeable.push_back(sum);
  for (uint16_t v : placeable) Put16(&out, v);
  std::vector<uint16_t> header = {
      1, 9, 0x0300, Lo(words), Hi(words), 6, Lo(std::max<uint32_t>(max_record_, 3)), Hi(max_record_), 0};
  for (uint16_t v : header) Put16(&out, v);
  for (uint16_t v : body) Put16(&out, v);
  return out;
}

std::string DiagramPicture(const std::string& title, const std::vector<Box>& boxes) {
  // 6 x 4 inches; up to three boxes a row, the rows walked in a snake so that each arrow is
  // short.
  const int width = 8640, height = 5760, margin = 240;
  Metafile m(width, height);
  m.Box(margin / 2, margin / 2, width - margin / 2, height - margin / 2, Rgb(255, 255, 255));
  m.Text(margin, margin, title, true);
  const size_t shown = std::min<size_t>(boxes.size(), 9);
  // gap_x is (8640 - 480 - 7200) / 2 = 480, so columns start at 240, 3120 and 6000, and rows at
  // 840, 2340 and 3840.
  const int box_w = 2400, box_h = 900, gap_x = (width - 2 * margin - 3 * box_w) / 2, top = 840;
  auto place = [&](size_t i, int* x, int* y) {
    int row = static_cast<int>(i / 3), col = static_cast<int>(i % 3);
    // Odd rows run right to left: box 3 sits under box 2, so the arrow from 2 to 3 is vertical.
    if (row % 2 == 1) col = 2 - col;
    *x = margin + col * (box_w + gap_x);
    *y = top + row * (box_h + 600);
  };
  // Arrows come before the boxes so each line's start, at the previous box's centre, is painted
  // over by that box.
  for (size_t i = 1; i < shown; ++i) {
    int ax, ay, bx, by;
    place(i - 1, &ax, &ay);
    place(i, &bx, &by);
    int x1 = ax + box_w / 2, y1 = ay + box_h / 2;
    // The arrow ends where it meets the next box: at its side in a row, its top in a column.
    int x2, y2;
    if (by == ay) {
      x2 = bx > ax ? bx : bx + box_w;
      y2 = y1;
      m.Line(x1, y1, x2, y2);
      int back = bx > ax ? -120 : 120;
      m.Triangle(x2, y2, x2 + back, y2 - 60, x2 + back, y2 + 60);
    } else {
      x2 = x1;
      y2 = by;
      m.Line(x1, y1, x2, y2);
      m.Triangle(x2, y2, x2 - 60, y2 - 120, x2 + 60, y2 - 120);
    }
  }
  for (size_t i = 0; i < shown; ++i) {
    int x, y;
    place(i, &x, &y);
    m.Box(x, y, x + box_w, y + box_h, boxes[i].fill);
    m.Text(x + 80, y + (box_h - Metafile::kLabelHeight) / 2, boxes[i].label.substr(0, 28), false);
  }
  if (boxes.size() > shown)
    m.Text(margin, height - 2 * margin, "+" + std::to_string(boxes.size() - shown) + " more", false);
  return m.Bytes();
}

}  // namespace wmfgen
