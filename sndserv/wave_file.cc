/*
 * Reads and writes RIFF WAVE headers through SoundFile. ReadWaveHeader checks the 12-byte header,
 * then walks chunk headers through a WindowedReader that serves small reads from one 64 KiB read.
 * It takes the first fmt, fact and data chunks and stops once fmt and data are both found.
 * WaveWriter writes the header with zero sizes in Begin and rewrites every size field after each
 * Append, so the file parses after each completed call, and Finish adds the pad byte. Begin must
 * come first, as it sets the file and the offsets the other calls write at.
 */
#include "sndserv/wave_file.h"

#include <cstring>

#include "common/bytes.h"
#include "sndserv/codec_check.h"

namespace sndserv {

namespace {

// A short read becomes a truncation error, so callers get all n bytes or a failure.
Status Exact(SoundFile& file, uint64_t offset, void* buf, size_t n) {
  size_t got = 0;
  Status s = file.ReadAt(offset, buf, n, &got);
  if (!s.ok()) return s;
  if (got != n) return Status::Error("the file is truncated");
  return Status::Ok();
}

bool Tag(const unsigned char* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// Small reads of a file through a window of it: a file may hold any number of chunks before
// its sound, and one system call per chunk header made a file of a million empty chunks take
// minutes.
class WindowedReader {
 public:
  explicit WindowedReader(SoundFile& file) : file_(file) {}
  Status Read(uint64_t offset, void* buf, size_t n) {
    // A request outside the window refills it starting at the requested offset, so a forward walk
    // through chunk headers costs one read per 64 KiB.
    if (offset < start_ || offset + n > start_ + window_.size()) {
      window_.resize(kWindow);
      size_t got = 0;
      Status s = file_.ReadAt(offset, window_.data(), window_.size(), &got);
      if (!s.ok()) return s;
      // Near the end of the file the window shrinks to what was read, so later requests past it
      // refill the window instead of copying stale bytes.
      window_.resize(got);
      start_ = offset;
      if (n > got) return Status::Error("the file is truncated");
    }
    std::memcpy(buf, window_.data() + (offset - start_), n);
    return Status::Ok();
  }

 private:
  static constexpr size_t kWindow = 64 * 1024;
  SoundFile& file_;
  std::string window_;
  uint64_t start_ = 0;
};

}  // namespace

Status ReadWaveHeader(SoundFile& file, WaveInfo* info) {
  *info = WaveInfo();
  const uint64_t file_size = file.Size();
  unsigned char head[12];
  if (file_size < sizeof head) return Status::Error("not a WAVE file");
  Status s = Exact(file, 0, head, sizeof head);
  if (!s.ok()) return s;
  talvo::ByteView hv(head, sizeof head);
  if (!Tag(head, "RIFF") || !Tag(head + 8, "WAVE")) return Status::Error("not a WAVE file");
  // The RIFF size counts from byte 8; bytes after riff_end are ignored.
  const uint64_t riff_end = 8 + static_cast<uint64_t>(hv.U32(4));
  if (riff_end < 12) return Status::Error("wrong RIFF size");
  if (riff_end > file_size) return Status::Error("the file is truncated");

  bool have_fmt = false, have_data = false;
  uint64_t pos = 12;
  WindowedReader chunks(file);
  // Needs a whole 8-byte header inside the RIFF chunk. Chunks after the first fmt and data are
  // never read.
  while (pos + 8 <= riff_end && !(have_fmt && have_data)) {
    unsigned char ch[8];
    s = chunks.Read(pos, ch, sizeof ch);
    if (!s.ok()) return s;
    const uint64_t size = talvo::ByteView(ch, 8).U32(4);
    const uint64_t body = pos + 8;
    // The loop condition keeps body <= riff_end, so this subtraction cannot wrap.
    if (size > riff_end - body) {
      return Status::Error("chunk '" + std::string(reinterpret_cast<char*>(ch), 4) + "' runs past the end of the file");
    }
    if (Tag(ch, "fmt ") && !have_fmt) {
      if (size < 16) return Status::Error("format chunk too small");
      // At most the format with 64 KiB of extra bytes is of interest.
      std::string fmt(static_cast<size_t>(size < 18 + 65535 ? size : 18 + 65535), '\0');
      s = Exact(file, body, fmt.data(), fmt.size());
      if (!s.ok()) return s;
      talvo::ByteView fv(fmt.data(), fmt.size());
      WaveFormat& f = info->format;
      f.tag = fv.U16(0);
      f.channels = fv.U16(2);
      f.samples_per_sec = fv.U32(4);
      f.avg_bytes_per_sec = fv.U32(8);
      f.block_align = fv.U16(12);
      f.bits_per_sample = fv.U16(14);
      // Extra bytes are taken only for non-PCM formats whose chunk holds cbSize, and a cbSize
      // larger than the bytes read is refused.
      if (fmt.size() >= 18 && !f.is_pcm()) {
        const size_t extra = fv.U16(16);
        if (extra > fmt.size() - 18) return Status::Error("format chunk too small for its extra bytes");
        f.extra = fmt.substr(18, extra);
      }
      s = CheckFormatFields(f);
      if (!s.ok()) return s;
      // Linear formats get a byte rate derived from rate and block alignment, whatever the file
      // stored.
      if (f.is_linear()) f.avg_bytes_per_sec = f.samples_per_sec * f.block_align;
      have_fmt = true;
    } else if (Tag(ch, "fact") && !info->has_fact && size >= 4) {
      unsigned char n[4];
      s = chunks.Read(body, n, sizeof n);
      if (!s.ok()) return s;
      info->has_fact = true;
      info->fact_samples = talvo::ByteView(n, 4).U32(0);
    } else if (Tag(ch, "data") && !have_data) {
      info->data_offset = body;
      info->data_size = size;
      have_data = true;
    }
    // Skips the body and, for odd sizes, the pad; the tests' 3-byte LIST chunk moves pos by 12.
    pos = body + size + (size & 1);
  }
  if (!have_fmt) return Status::Error("no format chunk");
  if (!have_data) return Status::Error("no data chunk");
  // Drops a trailing partial block: 17 bytes at a 2-byte alignment leave 16.
  info->data_size -= info->data_size % info->format.block_align;
  return Status::Ok();
}

Status WaveWriter::Begin(SoundFile* file, const WaveFormat& format) {
  file_ = file;
  format_ = format;
  data_size_ = 0;
  std::string h = "RIFF";
  talvo::PutU32(&h, 0);
  h += "WAVEfmt ";
  std::string fmt = format.Serialize();
  if (format.is_pcm()) fmt.resize(16);  // the plain PCM layout, without cbSize
  talvo::PutU32(&h, static_cast<uint32_t>(fmt.size()));
  h += fmt;
  if (fmt.size() & 1) h.push_back('\0');
  fact_offset_ = 0;
  if (!format.is_pcm()) {
    h += "fact";
    talvo::PutU32(&h, 4);
    // Offset of the fact value, kept so it can be rewritten as data grows.
    fact_offset_ = h.size();
    talvo::PutU32(&h, 0);
  }
  h += "data";
  talvo::PutU32(&h, 0);
  // Data starts right after its size field, which WriteSizes finds at data_offset_ - 4.
  data_offset_ = h.size();
  Status s = file_->WriteAt(0, h.data(), h.size());
  if (!s.ok()) return s;
  return WriteSizes(false);
}

Status WaveWriter::Append(const void* data, size_t size) {
  if (size == 0) return Status::Ok();
  // Keeps the RIFF size, which is the end offset minus 8, within 32 bits.
  if (data_size_ + size > 0xFFFFFFF0u - data_offset_) return Status::Error("the WAVE file would exceed 4 GB");
  Status s = file_->WriteAt(data_offset_ + data_size_, data, size);
  if (!s.ok()) return s;
  data_size_ += size;
  return WriteSizes(false);
}

Status WaveWriter::Finish() {
  // RIFF chunks are padded to even length; the pad byte follows the data and is not counted in the
  // data size.
  if (data_size_ & 1) {
    char pad = 0;
    Status s = file_->WriteAt(data_offset_ + data_size_, &pad, 1);
    if (!s.ok()) return s;
  }
  return WriteSizes(true);
}

Status WaveWriter::WriteSizes(bool padded) {
  std::string v;
  // The pad counts in the RIFF size only once Finish has written it.
  const uint64_t end = data_offset_ + data_size_ + (padded ? (data_size_ & 1) : 0);
  talvo::PutU32(&v, static_cast<uint32_t>(end - 8));
  Status s = file_->WriteAt(4, v.data(), 4);
  if (!s.ok()) return s;
  if (fact_offset_ != 0) {
    v.clear();
    // For GSM 6.10, 195 bytes of 65-byte blocks give 3 * 320 = 960 samples.
    talvo::PutU32(&v, static_cast<uint32_t>(format_.BytesToSamples(data_size_)));
    s = file_->WriteAt(fact_offset_, v.data(), 4);
    if (!s.ok()) return s;
  }
  v.clear();
  talvo::PutU32(&v, static_cast<uint32_t>(data_size_));
  return file_->WriteAt(data_offset_ - 4, v.data(), 4);
}

}  // namespace sndserv
