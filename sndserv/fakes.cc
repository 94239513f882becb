/*
 * Test doubles of the server's ports. MemorySoundFiles hands out MemoryFile objects that share the
 * stored string, so writes through an open file show in `files` and follow the data through
 * Replace. FakeInput and FakeOutput only record what the server asks into Shared structs that
 * FakeDevices also holds. The test then drives sound with Capture and Play, which call back the
 * listener that Open registered. Codecs sit behind BlockStream and, like the system's, refuse
 * anything but whole, non-empty blocks.
 */
#include "sndserv/fakes.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"
#include "sndserv/block_stream.h"
#include "sndserv/codec_check.h"

namespace sndserv {

namespace {

class MemoryFile : public SoundFile {
 public:
  // `limit` points at the store's disk_limit, so a change to it also applies to files already
  // open.
  MemoryFile(std::shared_ptr<std::string> data, const size_t* limit) : data_(std::move(data)), limit_(limit) {}
  uint64_t Size() override { return data_->size(); }
  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = offset < data_->size() ? std::min<size_t>(n, data_->size() - offset) : 0;
    if (*got) std::memcpy(buf, data_->data() + offset, *got);
    return Status::Ok();
  }
  // Compares identity of the shared string, not its contents.
  bool Holds(const std::shared_ptr<std::string>& data) const { return data == data_; }
  Status WriteAt(uint64_t offset, const void* data, size_t n) override {
    // A write whose end passes the limit changes nothing: with a limit of 1 << 20, one byte at
    // offset 1048576 ends at 1048577 and fails.
    if (offset + n > *limit_) return Status::Error("There is not enough space on the disk.");
    // Only grows, and a gap before `offset` is zero-filled.
    if (data_->size() < offset + n) data_->resize(offset + n);
    std::memcpy(data_->data() + offset, data, n);
    return Status::Ok();
  }

 private:
  std::shared_ptr<std::string> data_;
  const size_t* limit_;
};

bool Listed(const std::vector<std::string>& list, const std::string& path) {
  return std::find(list.begin(), list.end(), path) != list.end();
}

// 16-bit PCM to PCM of other sizes and channel counts is not needed here: refused.

// A codec that wants whole blocks and no empty source, like the system's.
Status Strict(size_t n, size_t unit) {
  // With unit 640, n = 1280 passes, while n = 0 or n = 1000 fails.
  if (n == 0 || n % unit != 0) {
    return Status::Error("source smaller than block align (" + std::to_string(n) + " < " + std::to_string(unit) + ")");
  }
  return Status::Ok();
}

class FakeGsmEncoder : public StreamCodec {
 public:
  explicit FakeGsmEncoder(const bool* fails) : fails_(fails) {}
  Status Run(const uint8_t* src, size_t n, bool, std::string* out, size_t* used) override {
    if (*fails_) return Status::Error("conversion failed");
    Status s = Strict(n, 640);
    if (!s.ok()) return s;
    // Each 640-byte block becomes its first 65 bytes, and all input is reported as used.
    for (size_t i = 0; i < n; i += 640) out->append(reinterpret_cast<const char*>(src + i), 65);
    *used = n;
    return Status::Ok();
  }

 private:
  const bool* fails_;
};

class FakeGsmDecoder : public StreamCodec {
 public:
  Status Run(const uint8_t* src, size_t n, bool, std::string* out, size_t* used) override {
    Status s = Strict(n, 65);
    if (!s.ok()) return s;
    for (size_t i = 0; i < n; i += 65) {
      out->append(reinterpret_cast<const char*>(src + i), 65);
      // 65 bytes plus 575 zeros restores 640 bytes per block.
      out->append(640 - 65, '\0');
    }
    *used = n;
    return Status::Ok();
  }
};

class FakeAdpcmDecoder : public StreamCodec {
 public:
  FakeAdpcmDecoder(const WaveFormat& f, const bool* fails) : f_(f), fails_(fails) {}
  Status Run(const uint8_t* src, size_t n, bool, std::string* out, size_t* used) override {
    if (*fails_) return Status::Error("conversion failed");
    Status s = Strict(n, f_.block_align);
    if (!s.ok()) return s;
    std::vector<int16_t> samples;
    for (size_t i = 0; i < n; i += f_.block_align) {
      // A bad block header fails the call, but output of earlier blocks stays appended and `*used`
      // is not set.
      if (!DecodeAdpcmBlock(f_, src + i, &samples)) return Status::Error("invalid ADPCM data");
      for (int16_t v : samples) talvo::PutU16(out, static_cast<uint16_t>(v));
    }
    *used = n;
    return Status::Ok();
  }

 private:
  WaveFormat f_;
  const bool* fails_;
};

}  // namespace

Status MemorySoundFiles::Remove(const std::string& path) {
  if (Listed(read_only, path)) return Status::Error("Access is denied.");
  // erase returns the count removed, so 0 means the path was absent.
  if (!files.erase(path)) return Status::Error("The system cannot find the file specified.");
  return Status::Ok();
}

Status MemorySoundFiles::OpenRead(const std::string& path, std::unique_ptr<SoundFile>* file) {
  auto it = files.find(path);
  if (it == files.end()) return Status::Error("The system cannot find the file specified.");
  *file = std::make_unique<MemoryFile>(it->second, &disk_limit);
  return Status::Ok();
}

Status MemorySoundFiles::Create(const std::string& path, std::unique_ptr<SoundFile>* file) {
  if (Listed(read_only, path)) return Status::Error("Access is denied.");
  auto data = std::make_shared<std::string>();
  // An existing path is truncated to a new empty string; files opened on it earlier keep the old
  // data.
  files[path] = data;
  *file = std::make_unique<MemoryFile>(data, &disk_limit);
  return Status::Ok();
}

Status MemorySoundFiles::CreateTemp(const std::string& beside, std::string* temp_path,
                                    std::unique_ptr<SoundFile>* file) {
  if (Listed(devices, beside)) return Status::Error("It is the name of a device.");
  // Takes the first free suffix: "x.wav.~1", then "x.wav.~2", and so on.
  for (int n = 1;; ++n) {
    *temp_path = beside + ".~" + std::to_string(n);
    if (!files.count(*temp_path)) return Create(*temp_path, file);
  }
}

Status MemorySoundFiles::Replace(SoundFile& file, const std::string& from, const std::string& to) {
  if (replace_fails || Listed(read_only, to)) return Status::Error("Access is denied.");
  auto it = files.find(from);
  if (it == files.end()) return Status::Error("The system cannot find the file specified.");
  // Overwrites `to` and removes `from`. The identity check runs after the move, so on that error
  // the rename has already happened.
  files[to] = it->second;
  files.erase(from);
  if (!static_cast<MemoryFile&>(file).Holds(files[to])) return Status::Error("the file was not replaced");
  return Status::Ok();
}

std::string MemorySoundFiles::Contents(const std::string& path) const {
  auto it = files.find(path);
  return it == files.end() ? std::string() : *it->second;
}

Status FakeInput::Open(const WaveFormat& format, int buffers, size_t buffer_bytes, InputListener* listener) {
  if (s_->open_fails) return Status::Error("No sound input device.");
  s_->format = format;
  s_->buffers = buffers;
  s_->buffer_bytes = buffer_bytes;
  s_->listener = listener;
  s_->open = true;
  return Status::Ok();
}

Status FakeInput::Start() {
  if (s_->start_fails) return Status::Error("The device does not start.");
  s_->started = true;
  // Each start resets the capture position to 0.
  s_->position = 0;
  return Status::Ok();
}

void FakeInput::Stop() {
  if (!s_->started) return;
  s_->started = false;
  std::string held;
  // Emptied before the listener runs, so held bytes are handed on once.
  held.swap(s_->held);
  if (!held.empty()) s_->listener->InputData(reinterpret_cast<const uint8_t*>(held.data()), held.size());
}

// Drops the listener without delivering held bytes.
void FakeInput::Close() {
  s_->open = false;
  s_->started = false;
  s_->listener = nullptr;
}

Status FakeOutput::Open(const WaveFormat& format, int buffers, size_t buffer_bytes, OutputListener* listener) {
  if (s_->open_fails) return Status::Error("No sound output device.");
  s_->format = format;
  s_->buffers = buffers;
  s_->buffer_bytes = buffer_bytes;
  s_->listener = listener;
  s_->open = true;
  // Clears played bytes too, so PositionBytes restarts at 0 after each Open.
  s_->queued.clear();
  s_->played.clear();
  return Status::Ok();
}

Status FakeOutput::Write(const uint8_t* data, size_t size) {
  // Refused when closed, larger than the buffer size, or when `buffers` writes are already queued.
  if (!s_->open || size > s_->buffer_bytes || static_cast<int>(s_->queued.size()) >= s_->buffers) {
    return Status::Error("no free buffer");
  }
  s_->queued.emplace_back(reinterpret_cast<const char*>(data), size);
  return Status::Ok();
}

Status FakeOutput::Start() {
  if (s_->start_fails) return Status::Error("The device does not start.");
  s_->started = true;
  return Status::Ok();
}

// Queued buffers are discarded without BufferDone.
void FakeOutput::Stop() {
  s_->started = false;
  s_->queued.clear();
}

void FakeOutput::Close() {
  s_->open = false;
  s_->started = false;
  s_->queued.clear();
  s_->listener = nullptr;
}

FakeDevices::FakeDevices() {
  // What the system here offers: GSM 6.10 from and to 11025 Hz PCM only.
  conversions.push_back({PcmFormat(11025), DefaultRecordingFormat()});
  conversions.push_back({DefaultRecordingFormat(), PcmFormat(11025)});
}

std::unique_ptr<Converter> FakeDevices::OpenConverter(const WaveFormat& from, const WaveFormat& to) {
  // ADPCM opens only toward PCM at the same rate and channels, independent of the `conversions`
  // table.
  if ((from.tag == kFormatMsAdpcm || from.tag == kFormatImaAdpcm) &&
      to == PcmFormat(from.samples_per_sec, from.channels)) {
    return std::make_unique<BlockStream>(std::make_unique<FakeAdpcmDecoder>(from, &decode_fails), from, to);
  }
  bool listed = false;
  for (const auto& c : conversions) listed = listed || (c.first == from && c.second == to);
  // A PCM-to-PCM pair is refused even when listed.
  if (!listed || (from.is_pcm() && to.is_pcm())) return nullptr;
  if (from.is_pcm()) return std::make_unique<BlockStream>(std::make_unique<FakeGsmEncoder>(&encode_fails), from, to);
  return std::make_unique<BlockStream>(std::make_unique<FakeGsmDecoder>(), from, to);
}

bool FakeDevices::SuggestPcm(const WaveFormat& format, WaveFormat* pcm) {
  // Only GSM and the two ADPCM tags get a suggestion: PCM at their rate and channel count.
  if (format.tag != kFormatGsm610 && format.tag != kFormatMsAdpcm && format.tag != kFormatImaAdpcm) return false;
  *pcm = PcmFormat(format.samples_per_sec, format.channels);
  return true;
}

void FakeDevices::Capture(size_t bytes, bool hold) {
  std::string data;
  // Bytes follow their absolute index in `captured`, so the pattern continues across calls: 1, 8,
  // 15, and so on.
  for (size_t i = 0; i < bytes; ++i) data.push_back(static_cast<char>((captured.size() + i) * 7 + 1));
  captured += data;
  // The position advances even for held bytes.
  in->position += bytes;
  if (hold) {
    in->held += data;
  } else if (in->listener) {
    in->listener->InputData(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  }
}

void FakeDevices::Play(int n) {
  // A negative n never reaches 0, so every queued buffer plays. The loop stops early if the queue
  // empties or a BufferDone closes the device.
  while (n != 0 && !out->queued.empty() && out->listener) {
    out->played += out->queued.front();
    out->queued.erase(out->queued.begin());
    out->listener->BufferDone();
    if (n > 0) --n;
  }
}

bool FakeView::ChooseFormat(const std::string& title, WaveFormat* format) {
  calls.push_back("choose:" + title);
  offered = *format;
  // Runs before the answer is written back, while the offered format is still in place.
  if (while_choosing) while_choosing();
  // On Cancel the format is left unchanged.
  if (choose_ok) *format = choice;
  return choose_ok;
}

std::vector<int32_t> FakeView::TakeCodes() {
  std::vector<int32_t> codes;
  for (const Message& m : sent) codes.push_back(m.code);
  sent.clear();
  return codes;
}

}  // namespace sndserv
