/*
 * Add appends each text to one string and returns where it starts and how long it is. Replace
 * reuses the old place when the new text fits, else appends.
 */
#include "dbclimp/text_store.h"

#include <cstring>
#include <stdexcept>

namespace talvo::dbclimp {

TextRef TextStore::Add(std::string_view text) {
  if (text.empty()) return TextRef{};
  // Checked before appending, so every offset and size fits in uint32_t.
  if (text.size() > UINT32_MAX - data_.size()) throw std::length_error("the texts of the records pass 4 GB");
  TextRef r{static_cast<uint32_t>(data_.size()), static_cast<uint32_t>(text.size())};
  data_.append(text);
  return r;
}

void TextStore::Replace(TextRef* r, std::string_view text) {
  if (text.size() <= r->size) {
    if (!text.empty()) std::memmove(&data_[r->offset], text.data(), text.size());
    r->size = static_cast<uint32_t>(text.size());
  } else {
    *r = Add(text);
  }
}

}  // namespace talvo::dbclimp
