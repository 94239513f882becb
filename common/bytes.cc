/*
 * Reads a fixed-size text field, cut short where the record's bytes run out.
 */
#include "common/bytes.h"

#include "common/text.h"

namespace talvo {

std::string ByteView::Text(size_t off, size_t field_size) const {
  if (off >= size_) return std::string();
  size_t n = field_size < size_ - off ? field_size : size_ - off;
  return FieldText(p_ + off, n);
}

}  // namespace talvo
