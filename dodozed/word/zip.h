// The zip container of Office documents, read and written with zlib. Entries that are not
// changed keep their compressed bytes as they were, shared with the archive they were read
// from rather than copied; nothing is read past the given data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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
  uint32_t size = 0;                        // uncompressed
  std::string_view raw;                     // the bytes as stored
  std::shared_ptr<const std::string> keep;  // what holds them
};

/// Where pieces of a file go, in order.
using ByteSink = std::function<Status(std::string_view)>;

class ZipArchive {
 public:
  /// The limit for one part taken out of an archive into memory (a guard against packed bombs).
  static constexpr size_t kMaxPartSize = 256u << 20;
  /// The limit for all parts of an archive together, unpacked.
  static constexpr uint64_t kMaxUnpackedSize = uint64_t{1} << 30;

  /// Reads an archive; its entries share `data`. Refused: no end record, a split or 64-bit
  /// archive, encrypted or damaged entries, duplicate names, entries whose data overlap each
  /// other or the directory, anything past the data, more than kMaxUnpackedSize in all.
  static Status Read(std::shared_ptr<const std::string> data, ZipArchive* out);
  static Status Read(std::string data, ZipArchive* out) {
    return Read(std::make_shared<const std::string>(std::move(data)), out);
  }

  /// The entry of that name, compared without regard to case (as part names are), or nullptr.
  const ZipEntry* Find(std::string_view name) const;
  /// The entry's contents (at most kMaxPartSize), checked against its size and CRC.
  static Status Extract(const ZipEntry& entry, std::string* out);
  /// The entry's contents in pieces of at most 64 KiB, each handed to `sink` as it is unpacked;
  /// at the end the whole is checked against the entry's size and CRC. A failure of the sink
  /// ends the unpacking with it.
  static Status Unpack(const ZipEntry& entry, const ByteSink& sink);
  /// Unpacks the entry without keeping it: the check of its size and CRC.
  static Status Verify(const ZipEntry& entry) { return Unpack(entry, nullptr); }

  /// Adds an entry, deflated, or replaces the one of that name in its place.
  Status Put(const std::string& name, std::string_view data);
  /// The same with an entry packed already (ZipPacker); its name is kept.
  Status Put(ZipEntry entry);

  /// The archive's bytes, in pieces.
  Status Write(const ByteSink& sink) const;
  Status Write(std::string* out) const;

  const std::vector<ZipEntry>& entries() const { return entries_; }

 private:
  std::vector<ZipEntry> entries_;
  std::unordered_map<std::string, size_t> index_;  // upper-case name -> entry
};

/// Packs a part handed over in pieces: only the packed bytes are held.
class ZipPacker {
 public:
  ZipPacker();
  ~ZipPacker();
  ZipPacker(const ZipPacker&) = delete;
  ZipPacker& operator=(const ZipPacker&) = delete;

  Status Write(std::string_view piece);
  /// The entry of the pieces written; the packer is spent.
  Status Finish(const std::string& name, ZipEntry* entry);

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace talvo::word
