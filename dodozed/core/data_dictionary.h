// The model's names and where each occurs (definitions and references per diagram). Filled by
// the names block of the receive protocol; read by the diagrams (name texts) and the
// dictionary pages of the HTML export.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/index.h"
#include "common/large_memory.h"
#include "common/status.h"
#include "dodozed/core/records.h"

namespace dodozed {

class TModelData;

/// One name.
struct TNameRec {
  int32_t ISN = 0;
  int32_t NumDefs = 0;
  int32_t NumRefs = 0;
  int32_t NumDefRefs = 0;   // NumDefs + NumRefs
  int32_t FirstEntry = 0;   // position of the first defref entry (valid when EntryCount > 0)
  int32_t EntryCount = 0;   // the entries are contiguous from FirstEntry
  bool Listed = false;      // work flag of the by-type pages
  std::string Name;         // at most 65 characters
};

/// Occurrences of one name merged by diagram, group and class.
struct TDefRefEntry {
  int32_t NameNum = 0;
  int32_t DiagrISN = 0;
  uint16_t Group = 0;
  uint32_t Count = 0;  // merged occurrences, at least 1
  uint8_t DefRefClass = 0;  // 0..15 definition, 16 and above reference
};

/// Every defref row as it arrived.
struct TFullDefRef {
  int32_t NameNum = 0;
  int32_t DiagrISN = 0;
  uint16_t Group = 0;
  uint8_t DefRefClass = 0;
  uint8_t DefOrRef = 0;
  uint16_t SymbolId = 0;
  uint16_t ParentId = 0;
  uint16_t DefId = 0;
  int32_t Attrs[10] = {};
};

/// A data store referenced in a business process diagram (built by the dictionary pages).
struct TDocRef {
  int32_t NameNum = 0;
  int32_t DiagrISN = 0;
  uint16_t Count = 0;
  uint16_t RefClass = 0;
};

/// All lists are 1-based: positions 1..Count are used, slot 0 is not listed. Slot 0 of Names
/// collects defref rows that arrive before the first name of a transmission.
class TDataDictionary {
 public:
  TDataDictionary();
  TDataDictionary(const TDataDictionary&) = delete;
  TDataDictionary& operator=(const TDataDictionary&) = delete;

  void SetModel(TModelData* model) { model_ = model; }
  TModelData* Model() const { return model_; }

  /// Empties names, entries and full defrefs (a new transmission). DocRefs stay.
  void Reset();
  /// Empties the lists and makes room for `n` entries (the announced names + 1).
  void Prepare(int32_t n);
  /// Makes room for a transmission whose size is known before it arrives (a capture file).
  void Reserve(size_t names, size_t defrefs);
  void AddName(const NameRecord& record);
  void AddName(NameRecord&& record);
  /// Records one occurrence for the name added last.
  void AddDefRef(const DefRefRecord& record);

  /// Text of the first name with this ISN; empty when there is none.
  const std::string& GetNameByISN(int32_t isn) const;
  /// Position of the first name with this ISN, or 0.
  int32_t FindName(int32_t isn) const;

  int32_t NameCount() const { return static_cast<int32_t>(names_.size()) - 1; }
  const TNameRec& Names(int32_t i) const { return names_[i]; }
  TNameRec& Names(int32_t i) { return names_[i]; }
  int32_t DefRefCount() const { return static_cast<int32_t>(defrefs_.size()) - 1; }
  const TDefRefEntry& DefRefs(int32_t i) const { return defrefs_[i]; }
  int32_t FullDefRefCount() const { return static_cast<int32_t>(full_.size()) - 1; }
  const TFullDefRef& FullDefRefs(int32_t i) const { return full_[i]; }
  int32_t DocRefCount() const { return static_cast<int32_t>(docrefs_.size()) - 1; }
  const TDocRef& DocRefs(int32_t i) const { return docrefs_[i]; }
  void AddDocRef(const TDocRef& ref) { docrefs_.push_back(ref); }

  /// "isn; name" and one "ISN;name" line per name.
  std::string DumpNamesText() const;
  talvo::Status DumpNames(talvo::FileSystem& fs, const std::string& file) const;
  /// Names with their entries, then every full defref, then the totals.
  std::string DumpTextText() const;
  talvo::Status DumpText(talvo::FileSystem& fs, const std::string& file) const;
  /// folder + "nm.csv" and folder + "dd.csv".
  std::string NamesCsv() const;
  std::string DefRefsCsv() const;
  talvo::Status SaveCsv(talvo::FileSystem& fs, const std::string& folder) const;

 private:
  TModelData* model_ = nullptr;
  std::vector<TNameRec, talvo::LargeAllocator<TNameRec>> names_;
  std::vector<TDefRefEntry, talvo::LargeAllocator<TDefRefEntry>> defrefs_;
  std::vector<TFullDefRef, talvo::LargeAllocator<TFullDefRef>> full_;
  std::vector<TDocRef> docrefs_;
  talvo::FirstIndex<int32_t, talvo::IdHash> name_by_isn_;  // first position of each ISN
};

}  // namespace dodozed
