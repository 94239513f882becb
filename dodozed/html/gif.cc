#include "dodozed/html/gif.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/bytes.h"

namespace talvo::html {

void IndexedImage::FillRect(int x0, int y0, int x1, int y1, uint8_t index) {
  // What lies outside the image is left out, row by row as a whole.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y) std::memset(&pixels[static_cast<size_t>(y) * width + x0], index, x1 - x0);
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
  // The string table as a direct table: the code of (prefix, next index) in row prefix,
  // column index, 0 for none (no code of the table is 0). A row has room for every index the
  // image holds. The entries made since the last clear code are remembered, so that clearing
  // costs only what was made.
  unsigned all_bits = 0;
  for (uint8_t px : image.pixels) all_bits |= px;
  unsigned shift = static_cast<unsigned>(min_code);
  while ((all_bits >> shift) != 0) ++shift;
  std::vector<uint16_t> table(static_cast<size_t>(4096) << shift, 0);
  std::vector<uint32_t> made;
  made.reserve(4096);
  // Runs of one index (most of a diagram is background) take one step per code instead of one
  // per pixel: runs[k] holds the codes of k, kk, kkk, ... as far as the table has them, so a
  // run is looked up by its length. Only when every index is a root code of its own (an index
  // past the end code would share its row with a table code).
  const bool by_runs = all_bits <= end;
  std::vector<std::vector<uint16_t>> runs(by_runs ? (1u << shift) : 0);
  for (unsigned k = 0; k < runs.size(); ++k) runs[k].assign(1, static_cast<uint16_t>(k));
  unsigned next = end + 1;
  int width = min_code + 1;
  // No entry for (prefix, k): the prefix's code goes out and the string plus k gets the next
  // code, or the table starts afresh when it is full.
  auto miss = [&](uint32_t slot, unsigned prefix, uint8_t k) {
    w.Put(prefix, width);
    if (next < 4096) {
      table[slot] = static_cast<uint16_t>(next);
      made.push_back(slot);
      if (by_runs && runs[k].back() == prefix) runs[k].push_back(static_cast<uint16_t>(next));
      if (next == (1u << width) && width < 12) ++width;
      ++next;
    } else {
      w.Put(clear, width);
      for (uint32_t m : made) table[m] = 0;
      made.clear();
      for (auto& r : runs) r.resize(1);
      next = end + 1;
      width = min_code + 1;
    }
  };
  w.Put(clear, width);
  if (!image.pixels.empty()) {
    const uint8_t* px = image.pixels.data();
    const size_t n = image.pixels.size();
    unsigned prefix = px[0];
    size_t i = 1;
    while (i < n) {
      uint8_t k = px[i];
      uint32_t slot = (prefix << shift) | k;
      if (uint16_t code = table[slot]) {
        prefix = code;
        ++i;
        continue;
      }
      miss(slot, prefix, k);
      prefix = k;
      ++i;
      if (!by_runs || i >= n || px[i] != k) continue;
      // The string is k alone and `more` pixels of k follow (counted eight at a time).
      size_t more = 1;
      const uint64_t all_k = 0x0101010101010101ull * k;
      while (i + more + 8 <= n) {
        uint64_t eight;
        std::memcpy(&eight, px + i + more, 8);
        if (eight != all_k) break;
        more += 8;
      }
      while (i + more < n && px[i + more] == k) ++more;
      const std::vector<uint16_t>& run = runs[k];
      for (;;) {
        size_t known = run.size();  // the table has k repeated 1 to `known` times
        if (1 + more <= known) {
          prefix = run[more];
          i += more;
          break;
        }
        // Up to the longest known run, then the next k has no entry.
        unsigned longest = run[known - 1];
        i += known - 1;
        more -= known - 1;
        miss((longest << shift) | k, longest, k);
        prefix = k;
        ++i;
        if (--more == 0) break;
      }
    }
    w.Put(prefix, width);
  }
  w.Put(end, width);
  w.Finish();
  out.push_back(';');
  return out;
}

}  // namespace talvo::html
