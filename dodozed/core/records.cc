/*
 * Converts between the host's fixed-layout wire records and their structs, with one decoder and
 * one encoder per record using the same offsets. Each decoder returns false on a view shorter than
 * the record and then leaves its output untouched. Each encoder starts from a zero-filled buffer
 * of the record's size, so bytes that no field covers stay zero. In the diagram row these are
 * bytes 0 to 3, 40 to 43 and 52 to 67.
 */
#include "dodozed/core/records.h"

#include <cstring>

namespace dodozed {

using talvo::ByteView;

// The texts lie end to end: path at 0 (256 bytes), name at 256 (65), HTML folder at 321 (256) and
// picture folder at 577 (256).
bool DecodeModelHeader(ByteView v, ModelHeaderRecord* out) {
  if (v.size() < kModelHeaderRecordSize) return false;
  out->model_path = v.Text(0, 256);
  out->model_name = v.Text(256, 65);
  out->html_folder = v.Text(321, 256);
  out->picture_folder = v.Text(577, 256);
  return true;
}

// The size check runs first, so every fixed offset read below lies inside the view. The 81-byte
// title field at offset 68 matches the 81-byte cap in TDiagramData.
bool DecodeDiagramRecord(ByteView v, DiagramRecord* out) {
  if (v.size() < kDiagramRecordSize) return false;
  out->RecordKind = v.I32(4);
  out->NameISN = v.I32(8);
  out->AltNameISN = v.I32(12);
  out->ISN = v.I32(16);
  out->DiagramType = v.U8(20);
  out->SubType = v.U8(21);
  out->CompFlag = v.U8(22);
  out->StatusFlag = v.U8(23);
  out->ParentNameISN = v.I32(24);
  out->ParentISN = v.I32(28);
  out->ParentType = v.U8(32);
  out->ParentSubType = v.U8(33);
  out->SpecStatus = v.U8(34);
  out->DesignStatus = v.U8(35);
  out->TitleISN = v.I32(36);
  out->OwnerISN = v.I32(44);
  out->ManagerISN = v.I32(48);
  out->Title = v.Text(68, 81);
  return true;
}

// The ISN occupies bytes 0 to 3, and the 65-byte name starts right after it at offset 4.
bool DecodeNameRecord(ByteView v, NameRecord* out) {
  if (v.size() < kNameRecordSize) return false;
  out->ISN = v.I32(0);
  out->Name = v.Text(4, 65);
  return true;
}

bool DecodeDefRefRecord(ByteView v, DefRefRecord* out) {
  if (v.size() < kDefRefRecordSize) return false;
  out->diagr_isn = v.I32(4);
  out->group = v.U16(8);
  out->symbol_id = v.U16(10);
  out->def_or_ref = v.U8(12);
  out->defref_class = v.U8(13);
  out->parent_id = v.U16(14);
  out->def_id = v.U16(16);
  // Ten 32-bit attributes occupy bytes 20 to 59.
  for (int i = 0; i < 10; ++i) out->attrs[i] = v.I32(20 + 4 * i);
  return true;
}

bool DecodeNamesHeader(ByteView v, int32_t* count) {
  if (v.size() < kNamesHeaderSize) return false;
  *count = v.I32(4);
  return true;
}

bool DecodePbObject(ByteView v, uint16_t* value) {
  if (v.size() < kPbObjectRecordSize) return false;
  *value = v.U16(6);
  return true;
}

// Unlike the fixed records, this has no minimum size, and the whole view is the text field.
std::string DecodeTextLine(ByteView v) { return v.Text(0, v.size()); }

namespace {

// Copies at most field bytes and adds no terminator. A shorter text relies on the zero-filled
// buffer to end it, while a text of the full field length fills the field with no zero byte.
void PutText(std::string* buf, size_t off, size_t field, const std::string& text) {
  size_t n = text.size() < field ? text.size() : field;
  std::memcpy(&(*buf)[off], text.data(), n);
}
// The bytes go lowest first, in two's complement. For example, -1 gives FF FF FF FF, and
// 0x01020304 gives 04 03 02 01.
void Put32(std::string* buf, size_t off, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) (*buf)[off + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}
// Low byte first, matching Put32.
void Put16(std::string* buf, size_t off, uint16_t v) {
  (*buf)[off] = static_cast<char>(v & 0xFF);
  (*buf)[off + 1] = static_cast<char>(v >> 8);
}
void Put8(std::string* buf, size_t off, uint8_t v) { (*buf)[off] = static_cast<char>(v); }

}  // namespace

std::string EncodeModelHeader(const ModelHeaderRecord& r) {
  // Zero-filling here supplies the text terminators and the zero gaps that the decoders skip.
  std::string b(kModelHeaderRecordSize, '\0');
  PutText(&b, 0, 256, r.model_path);
  PutText(&b, 256, 65, r.model_name);
  PutText(&b, 321, 256, r.html_folder);
  PutText(&b, 577, 256, r.picture_folder);
  return b;
}

std::string EncodeDiagramRecord(const DiagramRecord& r) {
  std::string b(kDiagramRecordSize, '\0');
  Put32(&b, 4, r.RecordKind);
  Put32(&b, 8, r.NameISN);
  Put32(&b, 12, r.AltNameISN);
  Put32(&b, 16, r.ISN);
  Put8(&b, 20, r.DiagramType);
  Put8(&b, 21, r.SubType);
  Put8(&b, 22, r.CompFlag);
  Put8(&b, 23, r.StatusFlag);
  Put32(&b, 24, r.ParentNameISN);
  Put32(&b, 28, r.ParentISN);
  Put8(&b, 32, r.ParentType);
  Put8(&b, 33, r.ParentSubType);
  Put8(&b, 34, r.SpecStatus);
  Put8(&b, 35, r.DesignStatus);
  Put32(&b, 36, r.TitleISN);
  Put32(&b, 44, r.OwnerISN);
  Put32(&b, 48, r.ManagerISN);
  // Longer titles are cut at 81 bytes.
  PutText(&b, 68, 81, r.Title);
  return b;
}

std::string EncodeNameRecord(const NameRecord& r) {
  std::string b(kNameRecordSize, '\0');
  Put32(&b, 0, r.ISN);
  PutText(&b, 4, 65, r.Name);
  return b;
}

std::string EncodeDefRefRecord(const DefRefRecord& r) {
  std::string b(kDefRefRecordSize, '\0');
  Put32(&b, 4, r.diagr_isn);
  Put16(&b, 8, r.group);
  Put16(&b, 10, r.symbol_id);
  Put8(&b, 12, r.def_or_ref);
  Put8(&b, 13, r.defref_class);
  Put16(&b, 14, r.parent_id);
  Put16(&b, 16, r.def_id);
  for (int i = 0; i < 10; ++i) Put32(&b, 20 + 4 * i, r.attrs[i]);
  return b;
}

std::string EncodeNamesHeader(int32_t count) {
  std::string b(kNamesHeaderSize, '\0');
  Put32(&b, 4, count);
  return b;
}

std::string EncodePbObject(uint16_t value) {
  std::string b(kPbObjectRecordSize, '\0');
  Put16(&b, 6, value);
  return b;
}

// Appends the single zero byte that ends a text line on the wire.
std::string EncodeTextLine(const std::string& text) { return text + std::string(1, '\0'); }

}  // namespace dodozed
