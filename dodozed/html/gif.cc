#include "dodozed/html/gif.h"

#include <cstdlib>
#include <unordered_map>

#include "common/bytes.h"

namespace talvo::html {

void IndexedImage::FillRect(int x0, int y0, int x1, int y1, uint8_t index) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Set(x, y, index);
}

void IndexedImage::FrameRect(int x0, int y0, int x1, int y1, uint8_t index) {
  for (int x = x0; x < x1; ++x) {
    Set(x, y0, index);
    Set(x, y1 - 1, index);
  }
  for (int y = y0; y < y1; ++y) {
    Set(x0, y, index);
    Set(x1 - 1, y, index);
  }
}

void IndexedImage::Line(int x0, int y0, int x1, int y1, uint8_t index) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Set(x0, y0, index);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

namespace {

// Packs variable-width codes least significant bit first into 255-byte sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(std::string* out) : out_(out) {}
  void Put(unsigned code, int width) {
    acc_ |= static_cast<uint32_t>(code) << nbits_;
    nbits_ += width;
    while (nbits_ >= 8) {
      Byte(static_cast<uint8_t>(acc_ & 0xFF));
      acc_ >>= 8;
      nbits_ -= 8;
    }
  }
  void Finish() {
    if (nbits_ > 0) Byte(static_cast<uint8_t>(acc_ & 0xFF));
    Flush();
    out_->push_back('\0');  // block terminator
  }

 private:
  void Byte(uint8_t b) {
    block_.push_back(static_cast<char>(b));
    if (block_.size() == 255) Flush();
  }
  void Flush() {
    if (block_.empty()) return;
    out_->push_back(static_cast<char>(block_.size()));
    out_->append(block_);
    block_.clear();
  }
  std::string* out_;
  std::string block_;
  uint32_t acc_ = 0;
  int nbits_ = 0;
};

}  // namespace

std::string EncodeGif(const IndexedImage& image, int transparent) {
  int bits = 1;
  while ((1u << bits) < image.palette.size() && bits < 8) ++bits;
  const int table_size = 1 << bits;

  std::string out = "GIF89a";
  PutU16(&out, static_cast<uint16_t>(image.width));
  PutU16(&out, static_cast<uint16_t>(image.height));
  out.push_back(static_cast<char>(0x80 | ((bits - 1) << 4) | (bits - 1)));  // global table
  out.push_back('\0');  // background colour
  out.push_back('\0');  // aspect ratio
  for (int i = 0; i < table_size; ++i) {
    Rgb c = i < static_cast<int>(image.palette.size()) ? image.palette[i] : Rgb{0, 0, 0};
    out.push_back(static_cast<char>(c.r));
    out.push_back(static_cast<char>(c.g));
    out.push_back(static_cast<char>(c.b));
  }
  if (transparent >= 0) {
    const char gce[] = {'\x21', '\xF9', 4, 1, 0, 0, static_cast<char>(transparent), 0};
    out.append(gce, sizeof gce);
  }
  out.push_back(',');
  PutU16(&out, 0);
  PutU16(&out, 0);
  PutU16(&out, static_cast<uint16_t>(image.width));
  PutU16(&out, static_cast<uint16_t>(image.height));
  out.push_back('\0');  // no local table, not interlaced

  const int min_code = bits < 2 ? 2 : bits;
  out.push_back(static_cast<char>(min_code));
  const unsigned clear = 1u << min_code, end = clear + 1;
  CodeWriter w(&out);
  std::unordered_map<uint32_t, unsigned> dict;  // (prefix << 8 | byte) -> code
  dict.reserve(8192);
  unsigned next = end + 1;
  int width = min_code + 1;
  w.Put(clear, width);
  if (!image.pixels.empty()) {
    unsigned prefix = image.pixels[0];
    for (size_t i = 1; i < image.pixels.size(); ++i) {
      uint8_t k = image.pixels[i];
      uint32_t key = (prefix << 8) | k;
      auto it = dict.find(key);
      if (it != dict.end()) {
        prefix = it->second;
        continue;
      }
      w.Put(prefix, width);
      if (next < 4096) {
        dict.emplace(key, next);
        if (next == (1u << width) && width < 12) ++width;
        ++next;
      } else {
        w.Put(clear, width);
        dict.clear();
        next = end + 1;
        width = min_code + 1;
      }
      prefix = k;
    }
    w.Put(prefix, width);
  }
  w.Put(end, width);
  w.Finish();
  out.push_back(';');
  return out;
}

}  // namespace talvo::html
