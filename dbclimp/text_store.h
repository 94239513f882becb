// Texts kept one after another in one block, each found again by where it lies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace talvo::dbclimp {

/// A text of a TextStore: where its characters begin and how many there are.
struct TextRef {
  uint32_t offset = 0;
  uint32_t size = 0;
};

/// The texts of the records in one block, so that a million short texts cost a million short
/// texts and not a million allocations.
class TextStore {
 public:
  /// Keeps `text`; throws std::length_error when the store would pass 4 GB.
  TextRef Add(std::string_view text);
  std::string_view View(TextRef r) const { return std::string_view(data_.data() + r.offset, r.size); }
  /// Puts `text` in the place of `*r`: where it was when it is not longer, else at the end.
  void Replace(TextRef* r, std::string_view text);
  size_t bytes() const { return data_.size(); }

 private:
  std::string data_;
};

}  // namespace talvo::dbclimp
