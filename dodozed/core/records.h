// The host's wire records, decoded in one place by offset. A payload shorter than its record
// is refused (Decode* returns false); nothing is read past the size given. Encode* builds the
// same bytes, for the capture generator and tests.
#pragma once

#include <cstdint>
#include <string>

#include "common/bytes.h"

namespace dodozed {

constexpr size_t kModelHeaderRecordSize = 833;
constexpr size_t kDiagramRecordSize = 152;
constexpr size_t kNameRecordSize = 72;
constexpr size_t kDefRefRecordSize = 60;
constexpr size_t kNamesHeaderSize = 8;
constexpr size_t kPbObjectRecordSize = 4048;

/// Model header (code 7).
struct ModelHeaderRecord {
  std::string model_path;      // 256 bytes at 0
  std::string model_name;      // 65 bytes at 256
  std::string html_folder;     // 256 bytes at 321
  std::string picture_folder;  // 256 bytes at 577
};

/// Diagram row (codes 2, 12 and 14). Fields the exporter does not use are not decoded.
struct DiagramRecord {
  int32_t RecordKind = 0;
  int32_t NameISN = 0;
  int32_t AltNameISN = 0;
  int32_t ISN = 0;
  uint8_t DiagramType = 0;
  uint8_t SubType = 0;
  uint8_t CompFlag = 0;
  uint8_t StatusFlag = 0;
  int32_t ParentNameISN = 0;
  int32_t ParentISN = 0;
  uint8_t ParentType = 0;
  uint8_t ParentSubType = 0;
  uint8_t SpecStatus = 0;
  uint8_t DesignStatus = 0;
  int32_t TitleISN = 0;
  int32_t OwnerISN = 0;
  int32_t ManagerISN = 0;
  std::string Title;  // 81 bytes at 68
};

/// Name row (code 5).
struct NameRecord {
  int32_t ISN = 0;
  std::string Name;  // 65 bytes at 4
};

/// One occurrence of the current name (code 9).
struct DefRefRecord {
  int32_t diagr_isn = 0;
  uint16_t group = 0;
  uint16_t symbol_id = 0;
  uint8_t def_or_ref = 0;
  uint8_t defref_class = 0;
  uint16_t parent_id = 0;
  uint16_t def_id = 0;
  int32_t attrs[10] = {};
};

bool DecodeModelHeader(talvo::ByteView v, ModelHeaderRecord* out);
bool DecodeDiagramRecord(talvo::ByteView v, DiagramRecord* out);
bool DecodeNameRecord(talvo::ByteView v, NameRecord* out);
bool DecodeDefRefRecord(talvo::ByteView v, DefRefRecord* out);
/// Number of names announced by a names header (code 4).
bool DecodeNamesHeader(talvo::ByteView v, int32_t* count);
/// The 16-bit value at offset 6 of a PB object record (code 17).
bool DecodePbObject(talvo::ByteView v, uint16_t* value);
/// Text line (code 15): up to its zero byte or the end of the payload.
std::string DecodeTextLine(talvo::ByteView v);

std::string EncodeModelHeader(const ModelHeaderRecord& r);
/// RecordKind goes to offset 4 (the receiver reads it only on code 14).
std::string EncodeDiagramRecord(const DiagramRecord& r);
std::string EncodeNameRecord(const NameRecord& r);
std::string EncodeDefRefRecord(const DefRefRecord& r);
std::string EncodeNamesHeader(int32_t count);
std::string EncodePbObject(uint16_t value);
/// A text line with its zero byte.
std::string EncodeTextLine(const std::string& text);

}  // namespace dodozed
