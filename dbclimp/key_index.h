// Text keys found again by their text: which class rows an attribute or operation row belongs
// to, and which class a relation names. The keys come from the database, so whoever writes the
// tables chooses them; the hash is therefore keyed with a secret chosen at random for every
// index (SipHash), so that no set of keys can be made to pile up in one place of the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "dbclimp/text_store.h"

namespace talvo::dbclimp {

/// SipHash-2-4 of `text` under the 128-bit key (k0, k1).
uint64_t SipHash24(uint64_t k0, uint64_t k1, std::string_view text);

/// Equal keys share a group; groups are numbered 0, 1, ... in the order their first key came.
/// The index keeps no text of its own: the caller keeps each group's key text, and
/// `key_of(group)` gives it. Open addressing in one table, at most half full.
class KeyIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  /// An index whose hash takes a key chosen at random.
  KeyIndex();
  /// An index whose hash takes this key.
  KeyIndex(uint64_t k0, uint64_t k1) : k0_(k0), k1_(k1) {}

  /// The group of `key`: that of an equal key added before, or the next number, `*added`
  /// telling which. The caller keeps a new group's key text before the next Add.
  template <class KeyOf>
  uint32_t Add(std::string_view key, const KeyOf& key_of, bool* added) {
    if (2 * (hashes_.size() + 1) > slots_.size()) Grow();
    const uint64_t h = SipHash24(k0_, k1_, key);
    size_t probe = 0;
    for (size_t at = static_cast<size_t>(h) & mask_;; at = (at + 1) & mask_, ++probe) {
      uint32_t g = slots_[at];
      if (g == kNone) {
        Longest(probe);
        g = slots_[at] = static_cast<uint32_t>(hashes_.size());
        hashes_.push_back(h);
        *added = true;
        return g;
      }
      if (hashes_[g] == h && key_of(g) == key) {
        Longest(probe);
        *added = false;
        return g;
      }
    }
  }

  /// The group of `key`, or kNone.
  template <class KeyOf>
  uint32_t Find(std::string_view key, const KeyOf& key_of) const {
    if (slots_.empty()) return kNone;
    const uint64_t h = SipHash24(k0_, k1_, key);
    size_t probe = 0;
    for (size_t at = static_cast<size_t>(h) & mask_;; at = (at + 1) & mask_, ++probe) {
      uint32_t g = slots_[at];
      if (g == kNone || (hashes_[g] == h && key_of(g) == key)) {
        Longest(probe);
        return g;
      }
    }
  }

  /// The number of groups.
  uint32_t size() const { return static_cast<uint32_t>(hashes_.size()); }
  /// The most slots that one lookup has passed over: small unless many keys share a slot.
  size_t longest_probe() const { return longest_probe_; }

 private:
  void Grow();
  void Longest(size_t probe) const {
    if (probe > longest_probe_) longest_probe_ = probe;
  }

  uint64_t k0_, k1_;
  std::vector<uint32_t> slots_;   // group numbers; kNone where free
  std::vector<uint64_t> hashes_;  // per group
  size_t mask_ = 0;
  mutable size_t longest_probe_ = 0;
};

/// Distinct key texts, each with its group of a KeyIndex.
class KeyTable {
 public:
  /// The group of `key`, added when new (`*added` tells).
  uint32_t Add(std::string_view key, bool* added) {
    uint32_t g = index_.Add(key, KeyOf{this}, added);
    if (*added) refs_.push_back(texts_.Add(key));
    return g;
  }
  /// The group of `key`, or KeyIndex::kNone.
  uint32_t Find(std::string_view key) const { return index_.Find(key, KeyOf{this}); }
  uint32_t size() const { return index_.size(); }
  const KeyIndex& index() const { return index_; }

 private:
  struct KeyOf {
    const KeyTable* table;
    std::string_view operator()(uint32_t g) const { return table->texts_.View(table->refs_[g]); }
  };
  KeyIndex index_;
  TextStore texts_;
  std::vector<TextRef> refs_;
};

}  // namespace talvo::dbclimp
