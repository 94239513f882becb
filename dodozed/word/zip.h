// The zip container of Office documents, read and written with zlib. Entries that are not
// changed keep their compressed bytes as they were; nothing is read past the given data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace talvo::word {

struct ZipEntry {
  std::string name;
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint16_t flags = 0;   // only the UTF-8 name bit is kept
  uint16_t time = 0;    // DOS time and date
  uint16_t date = 0x21;
  uint32_t crc = 0;
  uint32_t size = 0;  // uncompressed
  std::string raw;    // the bytes as stored
};

class ZipArchive {
 public:
  /// The limit for one part taken out of an archive (a guard against packed bombs).
  static constexpr size_t kMaxPartSize = 256u << 20;

  /// Reads an archive. Refused: no end record, a split or 64-bit archive, encrypted or
  /// damaged entries, duplicate names, anything past the data.
  static Status Read(std::string_view data, ZipArchive* out);

  /// The entry of that name, compared without regard to case (as part names are), or nullptr.
  const ZipEntry* Find(std::string_view name) const;
  /// The entry's contents, checked against its size and CRC.
  static Status Extract(const ZipEntry& entry, std::string* out);

  /// Adds an entry, deflated, or replaces the one of that name in its place.
  Status Put(const std::string& name, std::string_view data);

  /// The archive's bytes.
  Status Write(std::string* out) const;

  const std::vector<ZipEntry>& entries() const { return entries_; }

 private:
  std::vector<ZipEntry> entries_;
};

}  // namespace talvo::word
