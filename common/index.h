// Indexes over long lists (a model's objects, records and names), each in a few large blocks
// instead of a block per key: groups of equal keys numbered in the order they first come, the
// first value of each key, and lists of numbers per key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/large_memory.h"

namespace talvo {

/// A number's hash: its bits mixed, so that the low bits that pick a slot depend on all of them.
struct IdHash {
  uint64_t operator()(int64_t id) const {
    const uint64_t h = static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 32);
  }
};
struct TextHash {
  uint64_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

/// Equal keys share a group; groups are numbered 0, 1, ... in the order their first key came.
/// Open addressing in one table, sized for the keys added so far.
template <class Key, class Hash, class Equal = std::equal_to<Key>>
class GroupIndex {
 public:
  /// Room for `keys` keys without growing.
  void Reserve(size_t keys) {
    if (2 * keys > slots_.size()) Grow(keys);
    keys_.reserve(keys);
  }
  /// The group of `key`: that of an equal key added before, else the next number.
  int Add(const Key& key) { return Add(key, Hash()(key)); }
  /// The same with the key's hash made beforehand (by Hash).
  int Add(const Key& key, uint64_t h) {
    if (2 * (keys_.size() + 1) > slots_.size()) Grow(keys_.size() + 1);
    for (size_t at = static_cast<size_t>(h) & mask_;; at = (at + 1) & mask_) {
      Slot& s = slots_[at];
      if (s.group < 0) {
        s = Slot{h, static_cast<int>(keys_.size())};
        keys_.push_back(key);
        return s.group;
      }
      if (s.hash == h && Equal()(keys_[s.group], key)) return s.group;
    }
  }
  /// The group of `key`, or -1.
  int Find(const Key& key) const { return Find(key, Hash()(key)); }
  int Find(const Key& key, uint64_t h) const {
    if (slots_.empty()) return -1;
    for (size_t at = static_cast<size_t>(h) & mask_;; at = (at + 1) & mask_) {
      const Slot& s = slots_[at];
      if (s.group < 0) return -1;
      if (s.hash == h && Equal()(keys_[s.group], key)) return s.group;
    }
  }
  /// The number of groups.
  size_t size() const { return keys_.size(); }

 private:
  struct Slot {
    uint64_t hash;
    int group;  // -1: free
  };
  void Grow(size_t keys) {
    size_t n = 16;
    while (n < 2 * keys) n *= 2;
    std::vector<Slot, LargeAllocator<Slot>> old(n, Slot{0, -1});
    old.swap(slots_);
    mask_ = n - 1;
    for (const Slot& s : old) {
      if (s.group < 0) continue;
      size_t at = static_cast<size_t>(s.hash) & mask_;
      while (slots_[at].group >= 0) at = (at + 1) & mask_;
      slots_[at] = s;
    }
  }

  std::vector<Slot, LargeAllocator<Slot>> slots_;
  std::vector<Key, LargeAllocator<Key>> keys_;  // the first key of each group
  size_t mask_ = 0;
};

/// The value that each key came with first.
template <class Key, class Hash>
class FirstIndex {
 public:
  void Reserve(size_t keys) {
    groups_.Reserve(keys);
    first_.reserve(keys);
  }
  void Clear() { *this = FirstIndex(); }
  /// Keeps `value` for `key` unless the key came before; the value kept.
  int32_t Add(const Key& key, int32_t value) {
    const int group = groups_.Add(key);
    if (group == static_cast<int>(first_.size())) first_.push_back(value);
    return first_[group];
  }
  /// The value `key` came with first, or `none`.
  int32_t Find(const Key& key, int32_t none) const {
    const int group = groups_.Find(key);
    return group < 0 ? none : first_[group];
  }

 private:
  GroupIndex<Key, Hash> groups_;
  std::vector<int32_t, LargeAllocator<int32_t>> first_;  // per group
};

/// Lists of numbers per key 0 .. n-1 (an object, a record or a group), each in the order its
/// numbers were added: gathered as pairs, then sorted by key at once.
class DenseLists {
 public:
  struct Range {
    const int *first, *last;
    const int* begin() const { return first; }
    const int* end() const { return last; }
    bool empty() const { return first == last; }
  };

  void Add(int key, int value) { pairs_.emplace_back(key, value); }
  /// Sorts what was added under keys 0 .. keys-1; pairs under other keys are never asked for.
  void Build(size_t keys) {
    // Counted per key, each key's count then made the end of its list, then each value put
    // before the end of its list: start_[k] ends up where list k starts.
    start_.assign(keys + 1, 0);
    for (const auto& p : pairs_)
      if (p.first >= 0 && static_cast<size_t>(p.first) < keys) ++start_[p.first];
    for (size_t k = 0; k < keys; ++k) start_[k + 1] += start_[k];
    values_.resize(static_cast<size_t>(start_[keys]));
    for (size_t i = pairs_.size(); i-- > 0;) {
      const auto& p = pairs_[i];
      if (p.first >= 0 && static_cast<size_t>(p.first) < keys)
        values_[--start_[p.first]] = p.second;
    }
    pairs_.clear();
    pairs_.shrink_to_fit();
  }
  /// The list of `key`; empty for a key that has none or is out of range.
  Range Of(int key) const {
    if (key < 0 || static_cast<size_t>(key) + 1 >= start_.size()) return Range{nullptr, nullptr};
    return Range{values_.data() + start_[key], values_.data() + start_[key + 1]};
  }

 private:
  std::vector<std::pair<int, int>, LargeAllocator<std::pair<int, int>>> pairs_;
  std::vector<int, LargeAllocator<int>> start_;  // counts fit: they count objects
  std::vector<int, LargeAllocator<int>> values_;
};

}  // namespace talvo
