// Little-endian fields of a byte record, read by offset. Every read is bounds-checked by the
// caller through Has(); the readers never look past the given size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace talvo {

class ByteView {
 public:
  ByteView(const void* data, size_t size) : p_(static_cast<const unsigned char*>(data)), size_(size) {}
  size_t size() const { return size_; }
  const unsigned char* data() const { return p_; }
  bool Has(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }

  uint8_t U8(size_t off) const { return Has(off, 1) ? p_[off] : 0; }
  int8_t I8(size_t off) const { return static_cast<int8_t>(U8(off)); }
  uint16_t U16(size_t off) const {
    return Has(off, 2) ? static_cast<uint16_t>(p_[off] | (p_[off + 1] << 8)) : 0;
  }
  int16_t I16(size_t off) const { return static_cast<int16_t>(U16(off)); }
  uint32_t U32(size_t off) const {
    if (!Has(off, 4)) return 0;
    return static_cast<uint32_t>(p_[off]) | (static_cast<uint32_t>(p_[off + 1]) << 8) |
           (static_cast<uint32_t>(p_[off + 2]) << 16) | (static_cast<uint32_t>(p_[off + 3]) << 24);
  }
  int32_t I32(size_t off) const { return static_cast<int32_t>(U32(off)); }
  /// A fixed-size text field: up to its first zero byte or the end of the field.
  std::string Text(size_t off, size_t field_size) const;

 private:
  const unsigned char* p_;
  size_t size_;
};

inline void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}
inline void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace talvo
