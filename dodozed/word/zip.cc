#include "dodozed/word/zip.h"

#include <zlib.h>

#include <algorithm>
#include <unordered_set>

#include "common/bytes.h"
#include "common/text.h"

namespace talvo::word {

namespace {

constexpr uint32_t kLocalSig = 0x04034b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kEndSig = 0x06054b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr uint16_t kUtf8Names = 0x0800;

Status Damaged(const std::string& why) { return Status::Error("The document's container is damaged (" + why + ")."); }

uint32_t Crc(std::string_view data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  size_t done = 0;
  while (done < data.size()) {
    uInt n = static_cast<uInt>(std::min<size_t>(data.size() - done, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + done), n);
    done += n;
  }
  return static_cast<uint32_t>(crc);
}

Status Deflate(std::string_view in, std::string* out) {
  z_stream z = {};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return Status::Error("Cannot compress the document (zlib).");
  out->resize(deflateBound(&z, static_cast<uLong>(in.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
  z.avail_out = static_cast<uInt>(out->size());
  int rc = deflate(&z, Z_FINISH);
  size_t produced = z.total_out;
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return Status::Error("Cannot compress the document (zlib).");
  out->resize(produced);
  return Status::Ok();
}

Status Inflate(std::string_view in, size_t size, std::string* out) {
  out->assign(size, '\0');
  z_stream z = {};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Damaged("zlib");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  // One spare byte shows data beyond the declared size.
  char spare = 0;
  z.next_out = size ? reinterpret_cast<Bytef*>(&(*out)[0]) : reinterpret_cast<Bytef*>(&spare);
  z.avail_out = size ? static_cast<uInt>(size) : 1;
  int rc = inflate(&z, Z_FINISH);
  if (rc == Z_BUF_ERROR && z.avail_out == 0 && size) {
    z.next_out = reinterpret_cast<Bytef*>(&spare);
    z.avail_out = 1;
    rc = inflate(&z, Z_FINISH);
  }
  size_t produced = z.total_out;
  inflateEnd(&z);
  if (rc != Z_STREAM_END || produced != size) return Damaged("a part does not unpack to its size");
  return Status::Ok();
}

}  // namespace

Status ZipArchive::Read(std::string_view data, ZipArchive* out) {
  out->entries_.clear();
  ByteView v(data.data(), data.size());
  if (data.size() < kEndSize) return Damaged("too short");
  // The end record: its signature in the last 22 + 65535 bytes (the comment may follow it).
  size_t end = std::string_view::npos;
  size_t lowest = data.size() > kEndSize + 0xFFFF ? data.size() - kEndSize - 0xFFFF : 0;
  for (size_t at = data.size() - kEndSize + 1; at-- > lowest;) {
    if (v.U32(at) == kEndSig && at + kEndSize + v.U16(at + 20) == data.size()) {
      end = at;
      break;
    }
  }
  if (end == std::string_view::npos) return Damaged("no end record");
  uint16_t disk = v.U16(end + 4), cd_disk = v.U16(end + 6);
  uint16_t on_disk = v.U16(end + 8), total = v.U16(end + 10);
  uint32_t cd_size = v.U32(end + 12), cd_offset = v.U32(end + 16);
  if (total == 0xFFFF || cd_size == 0xFFFFFFFFu || cd_offset == 0xFFFFFFFFu)
    return Status::Error("The document's container is too large (64-bit archives are not supported).");
  if (disk != 0 || cd_disk != 0 || on_disk != total) return Damaged("split archive");
  if (!v.Has(cd_offset, cd_size) || static_cast<size_t>(cd_offset) + cd_size > end) return Damaged("directory");

  std::unordered_set<std::string> names;
  size_t at = cd_offset;
  for (uint16_t i = 0; i < total; ++i) {
    if (!v.Has(at, kCentralSize) || v.U32(at) != kCentralSig) return Damaged("directory entry");
    ZipEntry e;
    uint16_t flags = v.U16(at + 8);
    e.method = v.U16(at + 10);
    e.time = v.U16(at + 12);
    e.date = v.U16(at + 14);
    e.crc = v.U32(at + 16);
    uint32_t csize = v.U32(at + 20);
    e.size = v.U32(at + 24);
    uint16_t name_len = v.U16(at + 28), extra_len = v.U16(at + 30), comment_len = v.U16(at + 32);
    uint32_t local = v.U32(at + 42);
    if (!v.Has(at + kCentralSize, static_cast<size_t>(name_len) + extra_len + comment_len) ||
        at + kCentralSize + name_len + extra_len + comment_len > static_cast<size_t>(cd_offset) + cd_size)
      return Damaged("directory entry");
    e.name.assign(data.substr(at + kCentralSize, name_len));
    at += kCentralSize + name_len + extra_len + comment_len;
    if (flags & 0x0041) return Status::Error("The document is encrypted and cannot be opened without Word.");
    if (csize == 0xFFFFFFFFu || e.size == 0xFFFFFFFFu || local == 0xFFFFFFFFu)
      return Status::Error("The document's container is too large (64-bit archives are not supported).");
    if (e.method != 0 && e.method != 8) return Damaged("unknown packing of " + e.name);
    if (e.method == 0 && csize != e.size) return Damaged(e.name);
    e.flags = flags & kUtf8Names;
    if (e.name.empty() || !names.insert(UpperCase(e.name)).second) return Damaged("duplicate part " + e.name);
    // The local header repeats the name; the data follows it and its own extra field.
    if (!v.Has(local, kLocalSize) || v.U32(local) != kLocalSig) return Damaged("entry " + e.name);
    size_t data_at = static_cast<size_t>(local) + kLocalSize + v.U16(local + 26) + v.U16(local + 28);
    if (!v.Has(data_at, csize) || data_at + csize > cd_offset) return Damaged("entry " + e.name);
    e.raw.assign(data.substr(data_at, csize));
    out->entries_.push_back(std::move(e));
  }
  return Status::Ok();
}

const ZipEntry* ZipArchive::Find(std::string_view name) const {
  for (const ZipEntry& e : entries_) {
    if (SameText(e.name, name)) return &e;
  }
  return nullptr;
}

Status ZipArchive::Extract(const ZipEntry& entry, std::string* out) {
  if (entry.size > kMaxPartSize) return Status::Error("The part " + entry.name + " of the document is too large.");
  if (entry.method == 0) {
    *out = entry.raw;
  } else {
    Status st = Inflate(entry.raw, entry.size, out);
    if (!st.ok()) return st;
  }
  if (Crc(*out) != entry.crc) return Damaged("checksum of " + entry.name);
  return Status::Ok();
}

Status ZipArchive::Put(const std::string& name, std::string_view data) {
  if (data.size() >= 0xFFFFFFFFu) return Status::Error("The part " + name + " is too large.");
  ZipEntry e;
  e.name = name;
  e.method = 8;
  e.crc = Crc(data);
  e.size = static_cast<uint32_t>(data.size());
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) e.flags = kUtf8Names;
  }
  Status st = Deflate(data, &e.raw);
  if (!st.ok()) return st;
  for (ZipEntry& old : entries_) {
    if (SameText(old.name, name)) {
      e.name = old.name;
      e.flags = old.flags;
      old = std::move(e);
      return Status::Ok();
    }
  }
  entries_.push_back(std::move(e));
  return Status::Ok();
}

Status ZipArchive::Write(std::string* out) const {
  if (entries_.size() >= 0xFFFF) return Status::Error("The document has too many parts.");
  out->clear();
  std::string central;
  for (const ZipEntry& e : entries_) {
    size_t offset = out->size();
    if (offset >= 0xFFFFFFFFu || e.raw.size() >= 0xFFFFFFFFu || e.name.size() > 0xFFFF)
      return Status::Error("The document is too large.");
    PutU32(out, kLocalSig);
    PutU16(out, 20);  // version needed: deflate
    PutU16(out, e.flags);
    PutU16(out, e.method);
    PutU16(out, e.time);
    PutU16(out, e.date);
    PutU32(out, e.crc);
    PutU32(out, static_cast<uint32_t>(e.raw.size()));
    PutU32(out, e.size);
    PutU16(out, static_cast<uint16_t>(e.name.size()));
    PutU16(out, 0);
    *out += e.name;
    *out += e.raw;

    PutU32(&central, kCentralSig);
    PutU16(&central, 20);  // made by: MS-DOS, version 2.0
    PutU16(&central, 20);
    PutU16(&central, e.flags);
    PutU16(&central, e.method);
    PutU16(&central, e.time);
    PutU16(&central, e.date);
    PutU32(&central, e.crc);
    PutU32(&central, static_cast<uint32_t>(e.raw.size()));
    PutU32(&central, e.size);
    PutU16(&central, static_cast<uint16_t>(e.name.size()));
    PutU16(&central, 0);  // extra
    PutU16(&central, 0);  // comment
    PutU16(&central, 0);  // disk
    PutU16(&central, 0);  // internal attributes
    PutU32(&central, 0);  // external attributes
    PutU32(&central, static_cast<uint32_t>(offset));
    central += e.name;
  }
  size_t cd_offset = out->size();
  if (cd_offset + central.size() >= 0xFFFFFFFFu) return Status::Error("The document is too large.");
  *out += central;
  PutU32(out, kEndSig);
  PutU16(out, 0);
  PutU16(out, 0);
  PutU16(out, static_cast<uint16_t>(entries_.size()));
  PutU16(out, static_cast<uint16_t>(entries_.size()));
  PutU32(out, static_cast<uint32_t>(central.size()));
  PutU32(out, static_cast<uint32_t>(cd_offset));
  PutU16(out, 0);
  return Status::Ok();
}

}  // namespace talvo::word
