/*
 * Builds a synthetic capture string from a size, appending one capture message at a time. It
 * writes a reset, a names section whose name rows are interleaved with def-ref rows, a model
 * header, one row per diagram, a one-line text block and the model end. Every random choice comes
 * from one Lcg seeded by size.seed and drawn in a fixed order, so the same size always yields the
 * same bytes.
 */
#include "captures.h"
#include "common/format.h"
#include "dodozed/core/capture.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/records.h"

namespace capgen {

namespace {

// Small deterministic generator, so that a size always gives the same capture.
class Lcg {
 public:
  // Multiplying the seed and adding 1 spreads nearby seeds apart; seed 0 starts at state 1.
  explicit Lcg(uint32_t seed) : s_(seed * 2654435761u + 1) {}
  uint32_t Next() {
    s_ = s_ * 1664525u + 1013904223u;
    // One step modulo 2^32 through unsigned wraparound; the low 8 bits are dropped, so results are
    // below 2^24.
    return s_ >> 8;
  }
  // An empty range returns 0 rather than dividing by zero.
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : Next() % n; }

 private:
  uint32_t s_;
};

constexpr int32_t kFirstDiagramIsn = 100001;
constexpr int32_t kFirstNameIsn = 1000;

struct Kind {
  uint8_t type, subtype;
};
const Kind kKinds[] = {{14, 1}, {15, 1}, {18, 1}, {3, 2}, {4, 1}, {22, 1}, {5, 1}, {20, 1}, {24, 1}};
const uint16_t kGroups[] = {208, 150, 161, 162, 165, 61, 62, 10, 14, 155, 157, 163};

}  // namespace

std::string SyntheticCapture(const SyntheticSize& size) {
  // Each draw depends on all earlier ones, so adding or reordering a draw changes everything
  // generated after it for the same seed.
  Lcg rng(size.seed);
  std::string c;
  // Negative counts act as zero; defrefs is 64-bit so defrefs * (i + 1) below cannot overflow 32
  // bits.
  const int32_t names = size.names > 0 ? size.names : 0;
  const int32_t diagrams = size.diagrams > 0 ? size.diagrams : 0;
  const int64_t defrefs = size.defrefs > 0 ? size.defrefs : 0;
  c.reserve(static_cast<size_t>(names) * 80 + static_cast<size_t>(defrefs) * 68 +
            static_cast<size_t>(diagrams) * 320 + 4096);

  AppendCaptureMessage(&c, dodozed::kMsgReset, {});
  AppendCaptureMessage(&c, dodozed::kMsgModelStart, {});
  AppendCaptureMessage(&c, dodozed::kMsgNamesStart, dodozed::EncodeNamesHeader(names));
  int64_t given = 0;
  for (int32_t i = 0; i < names; ++i) {
    dodozed::NameRecord n{kFirstNameIsn + i, talvo::Fmt("Name %d of the model", i + 1)};
    AppendCaptureMessage(&c, dodozed::kMsgNamesRow, dodozed::EncodeNameRecord(n));
    // Spread the occurrences evenly; every other one repeats the previous (it merges).
    int64_t until = defrefs * (i + 1) / (names > 0 ? names : 1);
    dodozed::DefRefRecord r;
    // given carries over between names, so the ranges are contiguous and sum to defrefs: with 10
    // def-refs and 4 names, until is 2, 5, 7 and 10, giving 2, 3, 2 and 3 rows.
    for (; given < until; ++given) {
      // With no diagrams every row is drawn anew, and diagr_isn is always kFirstDiagramIsn because
      // Below(0) is 0.
      if (given % 2 == 0 || diagrams == 0) {
        r = dodozed::DefRefRecord();
        r.diagr_isn = kFirstDiagramIsn + static_cast<int32_t>(rng.Below(static_cast<uint32_t>(diagrams)));
        r.group = kGroups[rng.Below(sizeof kGroups / sizeof kGroups[0])];
        r.defref_class = static_cast<uint8_t>(rng.Below(2) == 0 ? 3 : 20);
        r.def_or_ref = r.defref_class <= 15 ? 1 : 2;
      }
      // symbol_id wraps every 65536 rows (index 65537 gets 1), while attrs[0] keeps the full
      // index.
      r.symbol_id = static_cast<uint16_t>(given & 0xFFFF);
      r.attrs[0] = static_cast<int32_t>(given);
      AppendCaptureMessage(&c, dodozed::kMsgDefRefRow, dodozed::EncodeDefRefRecord(r));
    }
  }
  AppendCaptureMessage(&c, dodozed::kMsgNamesEnd, {});
  AppendCaptureMessage(&c, dodozed::kMsgModelHeader,
                       dodozed::EncodeModelHeader({"C:\\TALVO\\Models\\Synthetic", "Synthetic model",
                                                   "C:\\TALVO\\Models\\Synthetic\\HTML",
                                                   "C:\\TALVO\\Models\\Synthetic\\WMF"}));
  for (int32_t i = 0; i < diagrams; ++i) {
    const Kind& k = kKinds[rng.Below(sizeof kKinds / sizeof kKinds[0])];
    dodozed::DiagramRecord r;
    r.ISN = kFirstDiagramIsn + i;
    r.DiagramType = k.type;
    r.SubType = k.subtype;
    if (names > 0) {
      r.NameISN = kFirstNameIsn + static_cast<int32_t>(rng.Below(static_cast<uint32_t>(names)));
      r.OwnerISN = kFirstNameIsn + static_cast<int32_t>(rng.Below(static_cast<uint32_t>(names)));
    }
    // The first diagram's parent is ISN 1, and each later one picks an earlier diagram, so
    // following parents always ends at the first without a cycle.
    r.ParentISN = i == 0 ? 1 : kFirstDiagramIsn + static_cast<int32_t>(rng.Below(static_cast<uint32_t>(i)));
    r.Title = talvo::Fmt("Diagram %d", i + 1);
    AppendCaptureMessage(&c, dodozed::kMsgModelRow, dodozed::EncodeDiagramRecord(r));
  }
  dodozed::DiagramRecord text_block;
  text_block.RecordKind = 500;
  AppendCaptureMessage(&c, dodozed::kMsgTextBlockStart, dodozed::EncodeDiagramRecord(text_block));
  AppendCaptureMessage(&c, dodozed::kMsgTextLine, dodozed::EncodeTextLine("A synthetic model."));
  AppendCaptureMessage(&c, dodozed::kMsgTextBlockEnd, {});
  AppendCaptureMessage(&c, dodozed::kMsgModelEnd, {});
  return c;
}

}  // namespace capgen
