/*
 * Reads, builds and writes ZIP archives through zlib, keeping each entry's stored bytes as a view
 * into a shared buffer. Read finds the end record, walks the central directory and checks each
 * entry against its local header. It then rejects overlapping entries and only after that builds
 * the upper-cased name index that Find and Put consult. Unpack and Extract copy or inflate one
 * entry in 64 KiB pieces while checking its size and CRC. Put packs new data with ZipPacker, and
 * Write emits each local header and its data in entry order, then the central directory and the
 * end record.
 */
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
constexpr size_t kPiece = 64 * 1024;

Status Damaged(const std::string& why) { return Status::Error("The document's container is damaged (" + why + ")."); }

// zlib's crc32 takes an unsigned int length, so the data goes in slices of at most 1 GiB; a 3 GiB
// view takes three calls, each continuing from the previous value.
uint32_t Crc(uint32_t crc, std::string_view data) {
  size_t done = 0;
  uLong c = crc;
  while (done < data.size()) {
    uInt n = static_cast<uInt>(std::min<size_t>(data.size() - done, 1u << 30));
    c = crc32(c, reinterpret_cast<const Bytef*>(data.data() + done), n);
    done += n;
  }
  return static_cast<uint32_t>(c);
}

Status TooLarge(const std::string& name) {
  return Status::Error("The part " + name + " of the document is too large.");
}

}  // namespace

Status ZipArchive::Read(std::shared_ptr<const std::string> keep, ZipArchive* out) {
  out->entries_.clear();
  out->index_.clear();
  std::string_view data = *keep;
  ByteView v(data.data(), data.size());
  if (data.size() < kEndSize) return Damaged("too short");
  // The end record: its signature in the last 22 + 65535 bytes (the comment may follow it).
  size_t end = std::string_view::npos;
  // The end record is 22 bytes plus a comment of up to 65535, so it cannot start lower than this;
  // for a 102400-byte file the search stops at 102400 - 22 - 65535 = 36843.
  size_t lowest = data.size() > kEndSize + 0xFFFF ? data.size() - kEndSize - 0xFFFF : 0;
  // Scans backwards from the last place a whole record fits, and a signature counts only if its
  // comment length reaches exactly to the end of the data; a 100-byte file without comment has its
  // record at 78.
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
  // These all-ones values are the ZIP64 markers, meaning the real values sit in 64-bit records
  // that are not parsed here.
  if (total == 0xFFFF || cd_size == 0xFFFFFFFFu || cd_offset == 0xFFFFFFFFu)
    return Status::Error("The document's container is too large (64-bit archives are not supported).");
  // Only single-disk archives pass: both disk numbers zero and this disk's count equal to the
  // total.
  if (disk != 0 || cd_disk != 0 || on_disk != total) return Damaged("split archive");
  // The directory must lie inside the data and end no later than where the end record starts.
  if (!v.Has(cd_offset, cd_size) || static_cast<size_t>(cd_offset) + cd_size > end) return Damaged("directory");

  // One entry's bytes from its local header to the end of its data, with the entry's index so an
  // overlap can be reported by name.
  struct Span {
    size_t begin, end;
    size_t entry;
  };
  std::vector<Span> spans;
  spans.reserve(total);
  std::unordered_set<std::string> names;
  // Sum of declared unpacked sizes, 64-bit so adding many 32-bit sizes cannot wrap.
  uint64_t unpacked = 0;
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
    // The name, extra and comment must fit both in the data and within the directory's declared
    // size.
    if (!v.Has(at + kCentralSize, static_cast<size_t>(name_len) + extra_len + comment_len) ||
        at + kCentralSize + name_len + extra_len + comment_len > static_cast<size_t>(cd_offset) + cd_size)
      return Damaged("directory entry");
    e.name.assign(data.substr(at + kCentralSize, name_len));
    at += kCentralSize + name_len + extra_len + comment_len;
    if (flags & 0x0041) return Status::Error("The document is encrypted and cannot be opened without Word.");
    if (csize == 0xFFFFFFFFu || e.size == 0xFFFFFFFFu || local == 0xFFFFFFFFu)
      return Status::Error("The document's container is too large (64-bit archives are not supported).");
    if (e.method != 0 && e.method != 8) return Damaged("unknown packing of " + e.name);
    // A stored entry is its own bytes, so its packed and unpacked sizes must agree.
    if (e.method == 0 && csize != e.size) return Damaged(e.name);
    // Only the UTF-8 name bit is carried over, so Write never repeats other flag bits of the
    // source archive.
    e.flags = flags & kUtf8Names;
    // Names are compared upper-cased, as Find compares them, so "A.xml" and "a.XML" count as
    // duplicates; an empty name is refused too.
    if (e.name.empty() || !names.insert(UpperCase(e.name)).second) return Damaged("duplicate part " + e.name);
    unpacked += e.size;
    // The limit uses declared sizes; Unpack never yields more than an entry's declared size, so
    // the real total stays within it.
    if (unpacked > kMaxUnpackedSize) return Status::Error("The document unpacks to more than 1 GB.");
    // The local header repeats the name; the data follows it and its own extra field.
    if (!v.Has(local, kLocalSize) || v.U32(local) != kLocalSig) return Damaged("entry " + e.name);
    // The local header's own name and extra lengths, at offsets 26 and 28, can differ from the
    // directory's, so the data start is taken from them.
    size_t data_at = static_cast<size_t>(local) + kLocalSize + v.U16(local + 26) + v.U16(local + 28);
    if (!v.Has(data_at, csize) || data_at + csize > cd_offset) return Damaged("entry " + e.name);
    e.raw = data.substr(data_at, csize);
    // Every entry shares ownership of the whole buffer, so raw stays valid after Read returns and
    // after the caller drops its pointer.
    e.keep = keep;
    spans.push_back({local, data_at + csize, out->entries_.size()});
    out->entries_.push_back(std::move(e));
  }
  // Each entry's header and data are its own: entries that share bytes make a small file
  // unpack to a huge one.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  // Sorted by start, any overlap shows between neighbours: if span i overlaps a later span j, span
  // i+1 starts no later than j and so overlaps i as well.
  for (size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].begin < spans[i - 1].end)
      return Damaged("the entries " + out->entries_[spans[i - 1].entry].name + " and " +
                     out->entries_[spans[i].entry].name + " overlap");
  }
  // Reached only when every check has passed.
  for (size_t i = 0; i < out->entries_.size(); ++i) out->index_[UpperCase(out->entries_[i].name)] = i;
  return Status::Ok();
}

const ZipEntry* ZipArchive::Find(std::string_view name) const {
  auto it = index_.find(UpperCase(name));
  return it == index_.end() ? nullptr : &entries_[it->second];
}

Status ZipArchive::Unpack(const ZipEntry& entry, const ByteSink& sink) {
  uint32_t crc = 0;
  uint64_t produced = 0;
  // Stored data is checked and handed on in 64 KiB slices straight from the raw view.
  if (entry.method == 0) {
    for (size_t at = 0; at < entry.raw.size(); at += kPiece) {
      std::string_view piece = entry.raw.substr(at, kPiece);
      crc = Crc(crc, piece);
      if (sink) {
        Status st = sink(piece);
        if (!st.ok()) return st;
      }
    }
    produced = entry.raw.size();
  } else {
    z_stream z = {};
    // Negative window bits select raw deflate, with no zlib header or trailer, the form ZIP
    // entries use.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Damaged("zlib");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(entry.raw.data()));
    z.avail_in = static_cast<uInt>(entry.raw.size());
    // Each inflate call fills at most this buffer, which bounds every piece the sink receives.
    std::string buffer(kPiece, '\0');
    int rc = Z_OK;
    Status st;
    while (rc != Z_STREAM_END) {
      z.next_out = reinterpret_cast<Bytef*>(&buffer[0]);
      z.avail_out = static_cast<uInt>(buffer.size());
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) break;
      size_t n = buffer.size() - z.avail_out;
      if (n == 0 && rc != Z_STREAM_END) break;  // no progress: the data end early
      produced += n;
      // Stops as soon as the output passes the declared size and before that piece reaches the
      // sink, so the sink sees at most entry.size bytes however far the stream would expand.
      if (produced > entry.size) break;
      std::string_view piece(buffer.data(), n);
      crc = Crc(crc, piece);
      if (sink) st = sink(piece);
      if (!st.ok()) break;
    }
    // Runs on every path after a successful init, including a sink failure.
    inflateEnd(&z);
    if (!st.ok()) return st;
    // Success needs both the stream's own end and exactly the declared size; a stream cut short
    // leaves rc short of Z_STREAM_END.
    if (rc != Z_STREAM_END || produced != entry.size)
      return Damaged("the part " + entry.name + " does not unpack to its size");
  }
  // For stored entries this compares the raw length with the declared size.
  if (produced != entry.size) return Damaged("the part " + entry.name + " does not unpack to its size");
  if (crc != entry.crc) return Damaged("the checksum of " + entry.name + " does not match");
  return Status::Ok();
}

Status ZipArchive::Extract(const ZipEntry& entry, std::string* out) {
  // Checked before any work, so a 300 MiB entry is refused at once against the 256 MiB limit.
  if (entry.size > kMaxPartSize) return TooLarge(entry.name);
  out->clear();
  // The size is the archive's word: memory grows with what really unpacks.
  out->reserve(std::min<size_t>(entry.size, 16u << 20));
  return Unpack(entry, [out](std::string_view piece) {
    out->append(piece);
    return Status::Ok();
  });
}

// The new entry keeps ZipEntry's default time and date, because Finish starts from a fresh
// ZipEntry.
Status ZipArchive::Put(const std::string& name, std::string_view data) {
  ZipPacker p;
  Status st = p.Write(data);
  ZipEntry e;
  if (st.ok()) st = p.Finish(name, &e);
  if (!st.ok()) return st;
  return Put(std::move(e));
}

Status ZipArchive::Put(ZipEntry e) {
  std::string key = UpperCase(e.name);
  auto it = index_.find(key);
  // Replacing keeps the old entry's position, the spelling of its name and its flags, so Write
  // keeps the archive's order and names.
  if (it != index_.end()) {
    ZipEntry& old = entries_[it->second];
    e.name = old.name;
    e.flags = old.flags;
    old = std::move(e);
    return Status::Ok();
  }
  // A name with any byte of 0x80 or above gets the UTF-8 name flag.
  for (char c : e.name) {
    if (static_cast<unsigned char>(c) >= 0x80) e.flags = kUtf8Names;
  }
  index_[key] = entries_.size();
  entries_.push_back(std::move(e));
  return Status::Ok();
}

Status ZipArchive::Write(const ByteSink& sink) const {
  // 0xFFFF in the 16-bit counts would be the ZIP64 marker, so at most 65534 entries are written.
  if (entries_.size() >= 0xFFFF) return Status::Error("The document has too many parts.");
  uint64_t offset = 0;
  std::string central, header;
  for (const ZipEntry& e : entries_) {
    // Each local header offset and packed size must stay below the all-ones ZIP64 marker, and the
    // name must fit its 16-bit length.
    if (offset >= 0xFFFFFFFFu || e.raw.size() >= 0xFFFFFFFFu || e.name.size() > 0xFFFF)
      return Status::Error("The document is too large.");
    header.clear();
    PutU32(&header, kLocalSig);
    PutU16(&header, 20);  // version needed: deflate
    PutU16(&header, e.flags);
    PutU16(&header, e.method);
    PutU16(&header, e.time);
    PutU16(&header, e.date);
    PutU32(&header, e.crc);
    PutU32(&header, static_cast<uint32_t>(e.raw.size()));
    PutU32(&header, e.size);
    PutU16(&header, static_cast<uint16_t>(e.name.size()));
    // No extra field is written, so the data follows the name directly.
    PutU16(&header, 0);
    header += e.name;
    Status st = sink(header);
    if (st.ok()) st = sink(e.raw);
    if (!st.ok()) return st;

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
    // offset still holds this entry's local header position; it moves past header and data only
    // after this record is built.
    PutU32(&central, static_cast<uint32_t>(offset));
    central += e.name;
    offset += header.size() + e.raw.size();
  }
  size_t cd_size = central.size();
  // The end record stores the directory's offset, which equals the bytes written so far; that sum
  // plus the directory must fit 32 bits.
  if (offset + cd_size >= 0xFFFFFFFFu) return Status::Error("The document is too large.");
  PutU32(&central, kEndSig);
  PutU16(&central, 0);
  PutU16(&central, 0);
  PutU16(&central, static_cast<uint16_t>(entries_.size()));
  PutU16(&central, static_cast<uint16_t>(entries_.size()));
  PutU32(&central, static_cast<uint32_t>(cd_size));
  PutU32(&central, static_cast<uint32_t>(offset));
  // An empty comment makes the end record the last 22 bytes, where Read's backward search looks
  // first.
  PutU16(&central, 0);
  return sink(central);
}

Status ZipArchive::Write(std::string* out) const {
  out->clear();
  return Write([out](std::string_view piece) {
    out->append(piece);
    return Status::Ok();
  });
}

// Holds the deflate stream and all it produced. ready tells the destructor whether deflateEnd is
// owed, and error is sticky: after a failure or Finish every call returns it.
struct ZipPacker::State {
  z_stream z = {};
  bool ready = false;
  std::string out;
  uint32_t crc = 0;
  uint64_t size = 0;
  Status error;

  // Deflates what is in z's input with `flush`, appending the packed bytes to `out`.
  bool Run(int flush) {
    char buffer[kPiece];
    for (;;) {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      int rc = deflate(&z, flush);
      if (rc == Z_STREAM_ERROR) return false;
      out.append(buffer, sizeof buffer - z.avail_out);
      // With Z_FINISH it loops until the stream reports its end; otherwise it stops once all input
      // is taken and deflate left room in the buffer, since a full buffer may mean more output is
      // pending.
      if (flush == Z_FINISH ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) return true;
    }
  }
};

ZipPacker::ZipPacker() : s_(std::make_unique<State>()) {
  s_->ready = deflateInit2(&s_->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  if (!s_->ready) s_->error = Status::Error("Cannot compress the document (zlib).");
}

ZipPacker::~ZipPacker() {
  if (s_->ready) deflateEnd(&s_->z);
}

Status ZipPacker::Write(std::string_view piece) {
  if (!s_->error.ok()) return s_->error;
  // The CRC and size count the unpacked input that the entry records; the packed bytes gather in
  // out.
  s_->crc = Crc(s_->crc, piece);
  s_->size += piece.size();
  while (!piece.empty()) {
    // avail_in is an unsigned int, so pieces over 1 GiB go in slices.
    size_t n = std::min<size_t>(piece.size(), 1u << 30);
    s_->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    s_->z.avail_in = static_cast<uInt>(n);
    if (!s_->Run(Z_NO_FLUSH)) {
      s_->error = Status::Error("Cannot compress the document (zlib).");
      return s_->error;
    }
    piece.remove_prefix(n);
  }
  return Status::Ok();
}

Status ZipPacker::Finish(const std::string& name, ZipEntry* entry) {
  if (!s_->error.ok()) return s_->error;
  // The unpacked size must fit the 32-bit size field below the ZIP64 marker.
  if (s_->size >= 0xFFFFFFFFu) return TooLarge(name);
  // Finishing with no input flushes what deflate still holds and writes the stream's end.
  s_->z.next_in = nullptr;
  s_->z.avail_in = 0;
  if (!s_->Run(Z_FINISH)) return Status::Error("Cannot compress the document (zlib).");
  *entry = ZipEntry();
  entry->name = name;
  entry->method = 8;
  entry->crc = s_->crc;
  entry->size = static_cast<uint32_t>(s_->size);
  // raw views the shared string's buffer and keep owns it, so the view stays valid however the
  // entry is copied or moved.
  auto keep = std::make_shared<const std::string>(std::move(s_->out));
  entry->raw = *keep;
  entry->keep = std::move(keep);
  // Marks the packer spent, so any later Write or Finish returns this error.
  s_->error = Status::Error("The packer is spent.");
  return Status::Ok();
}

}  // namespace talvo::word
