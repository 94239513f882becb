/*
 * Reads a GIF picture's screen size from its header and decodes its first image into a
 * screen-sized array of 0xAARRGGBB colours. Transparent and uncovered pixels stay zero. DecodeGif
 * walks the blocks with Reader: the global palette, then extensions, keeping only the graphic
 * control's transparent index. After those comes the image descriptor, whose data sub-blocks are
 * gathered and passed to DecodeLzw. The decoded indices are then placed row by row, in interlaced
 * order when the image is flagged so. Failures come back as a Status with one of two fixed
 * messages or a more specific one.
 */
#include "utilx32/gif_decoder.h"

#include <cstring>

#include "common/bytes.h"

namespace talvo {
namespace {

const char kNotGif[] = "not a GIF picture";
const char kDamaged[] = "damaged GIF picture";

// A forward-only cursor over the data; U8 gives 0 past the end, and callers check Has where a
// short file matters.
class Reader {
 public:
  explicit Reader(std::string_view data) : v_(data.data(), data.size()) {}
  bool Has(size_t n) const { return v_.Has(pos_, n); }
  uint8_t U8() { return Has(1) ? v_.U8(pos_++) : 0; }
  uint16_t U16() {
    uint16_t x = v_.U16(pos_);
    pos_ += 2;
    return x;
  }
  const unsigned char* Take(size_t n) {
    const unsigned char* p = v_.data() + pos_;
    pos_ += n;
    return p;
  }
  size_t pos() const { return pos_; }

  /// Skips a chain of data sub-blocks up to its zero-length terminator.
  bool SkipSubBlocks() {
    while (true) {
      if (!Has(1)) return false;
      uint8_t n = U8();
      if (n == 0) return true;
      if (!Has(n)) return false;
      pos_ += n;
    }
  }
  /// Appends a chain of data sub-blocks; a chain cut short by the end of the file keeps what
  /// arrived.
  void ReadSubBlocks(std::string* out) {
    // A short last sub-block takes only what remains, for example a length of 200 with 50 bytes
    // left appends 50, after which Has(1) ends the loop.
    while (Has(1)) {
      uint8_t n = U8();
      if (n == 0) return;
      size_t take = Has(n) ? n : v_.size() - pos_;
      out->append(reinterpret_cast<const char*>(Take(take)), take);
    }
  }

 private:
  ByteView v_;
  size_t pos_ = 0;
};

struct Palette {
  // Each colour is 0xFFRRGGBB, opaque.
  uint32_t colors[256] = {};
  int count = 0;
};

bool ReadPalette(Reader& r, int count, Palette* p) {
  // Needs three bytes per colour, for example 768 bytes for 256 colours.
  if (!r.Has(static_cast<size_t>(count) * 3)) return false;
  const unsigned char* c = r.Take(static_cast<size_t>(count) * 3);
  for (int i = 0; i < count; ++i)
    p->colors[i] = 0xFF000000u | (uint32_t{c[3 * i]} << 16) | (uint32_t{c[3 * i + 1]} << 8) | c[3 * i + 2];
  p->count = count;
  return true;
}

// LZW decoding of one image's data into `out` (exactly out->size() colour indices; missing
// data leaves the rest as it is and answers how many were written).
Status DecodeLzw(const std::string& data, int min_code_size, std::vector<uint8_t>* out, size_t* written) {
  *written = 0;
  // Sizes 1 to 11 keep the clear code at most 2048 and the first code width at most 12 bits, the
  // largest width the table allows.
  if (min_code_size < 1 || min_code_size > 11) return Status::Error(kDamaged);
  // For example, min_code_size 2 gives clear 4, end 5, first free code 6, and codes start 3 bits
  // wide.
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  static const int kMaxCodes = 4096;
  std::vector<uint16_t> prefix(kMaxCodes);
  std::vector<uint8_t> suffix(kMaxCodes), first(kMaxCodes);
  std::vector<uint8_t> stack(kMaxCodes + 1);
  // The first `clear` codes stand for their own single index.
  for (int i = 0; i < clear; ++i) {
    suffix[i] = static_cast<uint8_t>(i);
    first[i] = static_cast<uint8_t>(i);
    prefix[i] = 0;
  }
  int code_size = min_code_size + 1;
  int next = clear + 2;
  int prev = -1;
  uint32_t bits = 0;
  int nbits = 0;
  size_t in = 0;
  size_t n = out->size();
  // Stops when the output is full, the data runs out, or an end code arrives.
  while (*written < n) {
    while (nbits < code_size && in < data.size()) {
      // Codes are packed least significant bit first, so each new byte goes above the bits already
      // held.
      bits |= uint32_t{static_cast<uint8_t>(data[in++])} << nbits;
      nbits += 8;
    }
    if (nbits < code_size) break;  // data ran out
    int code = static_cast<int>(bits & ((1u << code_size) - 1));
    bits >>= code_size;
    nbits -= code_size;
    // A clear code resets the width and the table; the next code must then be a literal index.
    if (code == clear) {
      code_size = min_code_size + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) break;
    if (prev < 0) {
      // Right after a clear there is no string to extend, so only a literal index is valid.
      if (code >= clear) return Status::Error(kDamaged);
      (*out)[(*written)++] = static_cast<uint8_t>(code);
      prev = code;
      continue;
    }
    // Only a code already in the table, or the one about to be added, is valid; once the table is
    // full, `next` itself cannot be used.
    if (code > next || (code == next && next >= kMaxCodes)) return Status::Error(kDamaged);
    // Unwind the string of `code` (or of prev plus its first byte for the code not yet in the
    // table) onto the stack, then copy it out.
    int sp = 0;
    int c = code;
    // The code not yet in the table stands for prev's string followed by prev's first index.
    if (code == next) {
      stack[sp++] = first[prev];
      c = prev;
    }
    while (c >= clear) {
      // Stops a prefix chain that would outgrow the stack.
      if (sp >= kMaxCodes) return Status::Error(kDamaged);
      stack[sp++] = suffix[c];
      c = prefix[c];
    }
    stack[sp++] = static_cast<uint8_t>(c);
    while (sp > 0 && *written < n) (*out)[(*written)++] = stack[--sp];
    if (next < kMaxCodes) {
      prefix[next] = static_cast<uint16_t>(prev);
      // The new entry is prev's string plus the first index of the current code's string.
      suffix[next] = first[code == next ? prev : code];
      first[next] = first[prev];
      ++next;
      // The width grows when `next` reaches 2^code_size, for example from 3 to 4 bits when `next`
      // hits 8, and never past 12.
      if (next == (1 << code_size) && code_size < 12) ++code_size;
    }
    prev = code;
  }
  return Status::Ok();
}

}  // namespace

Status ReadGifSize(std::string_view data, int* width, int* height) {
  // Both header versions are accepted; the screen size follows as two little-endian words at bytes
  // 6 and 8.
  if (data.size() < 10 || (data.substr(0, 6) != "GIF87a" && data.substr(0, 6) != "GIF89a"))
    return Status::Error(kNotGif);
  ByteView v(data.data(), data.size());
  *width = v.U16(6);
  *height = v.U16(8);
  return Status::Ok();
}

Status DecodeGif(std::string_view data, GifImage* image, size_t max_pixels) {
  int screen_w = 0, screen_h = 0;
  Status st = ReadGifSize(data, &screen_w, &screen_h);
  if (!st.ok()) return st;
  Reader r(data);
  // Skips the signature and screen size already read by ReadGifSize.
  r.Take(10);
  if (!r.Has(3)) return Status::Error(kDamaged);
  uint8_t packed = r.U8();
  r.U8();  // background colour index: the preview shows the background as transparent
  r.U8();  // aspect ratio
  Palette global;
  if (packed & 0x80) {
    // The palette holds 2 << n colours: n = 0 gives 2, n = 7 gives 256.
    if (!ReadPalette(r, 2 << (packed & 7), &global)) return Status::Error(kDamaged);
  }
  int transparent = -1;
  while (true) {
    if (!r.Has(1)) return Status::Error(kDamaged);
    uint8_t kind = r.U8();
    // The trailer came before any image.
    if (kind == 0x3B) return Status::Error("GIF picture without an image");
    if (kind == 0x21) {
      if (!r.Has(1)) return Status::Error(kDamaged);
      uint8_t label = r.U8();
      if (label == 0xF9 && r.Has(1)) {
        // Graphic control: only its transparency matters for a still preview.
        uint8_t size = r.U8();
        if (!r.Has(size)) return Status::Error(kDamaged);
        const unsigned char* block = r.Take(size);
        // Bit 0 of the first byte says whether transparency is on; byte 3 is the transparent
        // index. A later graphic control replaces an earlier one.
        if (size >= 4) transparent = (block[0] & 1) ? block[3] : -1;
      }
      // Skips the rest of every extension, including the graphic control's terminating zero block.
      if (!r.SkipSubBlocks()) return Status::Error(kDamaged);
      continue;
    }
    if (kind != 0x2C) return Status::Error(kDamaged);
    if (!r.Has(9)) return Status::Error(kDamaged);
    int left = r.U16(), top = r.U16(), w = r.U16(), h = r.U16();
    uint8_t flags = r.U8();
    Palette local;
    const Palette* palette = &global;
    if (flags & 0x80) {
      if (!ReadPalette(r, 2 << (flags & 7), &local)) return Status::Error(kDamaged);
      palette = &local;
    }
    // Neither a local nor a global palette was given.
    if (palette->count == 0) return Status::Error("GIF picture without colours");
    if (!r.Has(1)) return Status::Error(kDamaged);
    int min_code_size = r.U8();
    std::string lzw;
    r.ReadSubBlocks(&lzw);

    // A screen of no size takes the image's.
    if (screen_w == 0 || screen_h == 0) {
      // For example, a 0 x 0 screen with a 20 x 30 image at (10, 5) becomes 30 x 35.
      screen_w = left + w;
      screen_h = top + h;
    }
    if (screen_w == 0 || screen_h == 0) return Status::Error(kDamaged);
    // Both products are taken in size_t, so two 16-bit sizes cannot overflow int.
    if (static_cast<size_t>(screen_w) * static_cast<size_t>(screen_h) > max_pixels ||
        static_cast<size_t>(w) * static_cast<size_t>(h) > max_pixels)
      return Status::Error("GIF picture too large");

    std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
    size_t written = 0;
    st = DecodeLzw(lzw, min_code_size, &indices, &written);
    if (!st.ok()) return st;
    // Some data must decode; a partly decoded image is still shown.
    if (written == 0 && !indices.empty()) return Status::Error(kDamaged);

    image->width = screen_w;
    image->height = screen_h;
    image->pixels.assign(static_cast<size_t>(screen_w) * screen_h, 0);
    // Interlaced images store rows in four passes: every 8th row from 0, every 8th from 4,
    // every 4th from 2, every 2nd from 1.
    std::vector<int> rows;
    rows.reserve(h);
    // Bit 0x40 of the image flags marks an interlaced image.
    if (flags & 0x40) {
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < h; y += kStep[pass]) rows.push_back(y);
    } else {
      for (int y = 0; y < h; ++y) rows.push_back(y);
    }
    for (size_t i = 0; i < written; ++i) {
      // i / w is the stored row number, which `rows` maps to the row on screen.
      int y = rows[i / w];
      int x = static_cast<int>(i % w);
      int sx = left + x, sy = top + y;
      // Parts of the image beyond the screen are dropped.
      if (sx >= screen_w || sy >= screen_h) continue;
      int index = indices[i];
      if (index == transparent) continue;
      // An index past the palette is drawn opaque black.
      image->pixels[static_cast<size_t>(sy) * screen_w + sx] = index < palette->count ? palette->colors[index] : 0xFF000000u;
    }
    return Status::Ok();
  }
}

}  // namespace talvo
