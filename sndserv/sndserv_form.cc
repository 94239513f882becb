/*
 * SndservForm holds the text of seven named items, and each Poke on an item runs the handler that
 * starts recording, starts playback, stops, reports the position, opens the format chooser or
 * closes the program. Recording runs from the capture device through InputData into rec_ring_,
 * then through the encoder into writer_. The target is a temporary file that replaces the named
 * file once capture has begun. Playback reads the file into the decoder, then into decoded_ and
 * play_ring_, and on to the output device's buffers; each BufferDone refills them. StopProcedure
 * ends whichever of the two is running, and in_stop_ keeps device callbacks that arrive during
 * that stop from starting it again. Results reach the client as Notify codes, but only once a
 * client handle is known.
 */
#include "sndserv/sndserv_form.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/text.h"
#include "sndserv/conversion.h"

namespace sndserv {

const char kTopic[] = "DdeTalvoSound";
const char kFormatTitle[] = "Select audio format";

namespace {
// Longer than any WAVE file lasts (4 GB of 8 kHz 8-bit sound last 6.2 days).
constexpr int64_t kMaxOffsetMs = int64_t{1} << 40;
}  // namespace

namespace {
// The order must match the rows of kItems, because Poke casts a row's index to this enum;
// reordering one without the other sends pokes to the wrong handler.
enum ItemIndex { kItemInit, kItemRecord, kItemPlayback, kItemStop, kItemPosition, kItemFormat, kItemClose };
}  // namespace

// Each row pairs an item name with the text the item holds at start. The constructor copies the
// texts into texts_ in this order, so an index into texts_ is also an index into kItems.
const DdeItem kItems[7] = {
    {"DdeInit", "1332"},     {"DdeRecord", "sunduks.wav"}, {"DdePlayback", "sunduks.wav"},
    {"DdeStop", ""},         {"DdePosition", "1332"},      {"DdeFormat", ""},
    {"DdeClose", ""},
};

// The text splits at its first '?': the file name comes before it and an offset in milliseconds
// after it. For example, "a.wav?2500" gives "a.wav" and 2500, and "a.wav?-5" gives 0. Without a
// '?', the whole text is the file name and offset_ms stays as PlaybackRequest sets it.
PlaybackRequest ParsePlayback(const std::string& text) {
  PlaybackRequest r;
  const size_t q = text.find('?');
  if (q == std::string::npos) {
    r.file = text;
    return r;
  }
  r.file = text.substr(0, q);
  const std::string_view behind = std::string_view(text).substr(q + 1, kMaxOffsetChars);
  int32_t v = 0;
  if (talvo::TryStrToInt(behind, &v)) {
    r.offset_ms = v > 0 ? v : 0;
    return r;
  }
  // No whole number: "2500abc" starts 2.5 s in, and a number too large for any file asks for a
  // place past its end, as any other offset past the end does.
  std::string_view s = talvo::TrimLeft(behind);
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  int64_t offset = 0;
  // Digits are read up to the first non-digit. Each step is capped at kMaxOffsetMs, so offset * 10
  // + 9 never leaves the int64 range. Text without leading digits gives 0.
  for (size_t i = 0; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    offset = std::min<int64_t>(offset * 10 + (s[i] - '0'), kMaxOffsetMs);
  }
  r.offset_ms = offset;
  return r;
}

// The text is first read as a signed number, and a negative handle keeps its bit pattern. Failing
// that, at most ten digits are read as unsigned, so u cannot overflow. "4294967295" gives
// 0xFFFFFFFF, while "4294967296" or any non-digit gives kNoClient.
uint32_t ParseClientHandle(const std::string& text) {
  int32_t v = 0;
  if (talvo::TryStrToInt(text, &v)) return static_cast<uint32_t>(v);
  // A handle written as an unsigned number above the signed range.
  std::string_view s = talvo::TrimLeft(text);
  if (s.empty() || s.size() > 10) return kNoClient;
  uint64_t u = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return kNoClient;
    u = u * 10 + static_cast<uint64_t>(c - '0');
  }
  return u <= 0xFFFFFFFFu ? static_cast<uint32_t>(u) : kNoClient;
}

SndservForm::SndservForm(FormView& view, AudioDevices& devices, SoundFiles& files)
    : view_(view), devices_(devices), files_(files) {
  for (const DdeItem& item : kItems) texts_.emplace_back(item.start_text);
  FormCreate();
}

SndservForm::~SndservForm() {
  // Nothing may call back into a half-destroyed form: release the devices quietly.
  if (input_) {
    input_->Stop();
    input_->Close();
  }
  if (output_) {
    output_->Stop();
    output_->Close();
  }
}

// Looks an item up with talvo::SameText. An unknown item returns false and leaves `text`
// untouched.
bool SndservForm::ItemText(const std::string& item, std::string* text) const {
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (talvo::SameText(item, kItems[i].name)) {
      *text = texts_[i];
      return true;
    }
  }
  return false;
}

// The text is stored before the handler runs, because each handler reads its input from texts_. An
// unknown item returns false and changes nothing.
bool SndservForm::Poke(const std::string& item, const std::string& text) {
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (!talvo::SameText(item, kItems[i].name)) continue;
    texts_[i] = text;
    switch (static_cast<ItemIndex>(i)) {
      case kItemInit: DdeInitPokeData(); break;
      case kItemRecord: DdeRecordPokeData(); break;
      case kItemPlayback: DdePlaybackPokeData(); break;
      case kItemStop: DdeStopPokeData(); break;
      case kItemPosition: DdePositionPokeData(); break;
      case kItemFormat: DdeFormatPokeData(); break;
      case kItemClose: DdeClosePokeData(); break;
    }
    return true;
  }
  return false;
}

void SndservForm::FormCreate() {
  format_ = DefaultRecordingFormat();
  client_ = kNoClient;
  playing_ = recording_ = false;
  offset_ms_ = 0;
}

void SndservForm::Notify(int32_t code, int32_t value) {
  // Until a client window is known the handle is the broadcast handle; a synchronous message
  // to every window of the desktop is not sent.
  if (client_ == kNoClient) return;
  view_.Notify(client_, code, value);
}

// Text that does not parse sets kNoClient, which silences every later Notify.
void SndservForm::DdeInitPokeData() { client_ = ParseClientHandle(texts_[kItemInit]); }

// A request that arrives while playing, recording or closing is dropped without a notification. If
// the chosen format cannot be encoded, format_ is replaced for good by the fallback format.
void SndservForm::DdeRecordPokeData() {
  if (playing_ || recording_ || closing_) return;
  const std::string path = texts_[kItemRecord];

  std::unique_ptr<Converter> encoder = OpenConversion(devices_, CaptureFormat(), format_);
  if (!encoder) {
    format_ = FallbackRecordingFormat();
    encoder = OpenConversion(devices_, CaptureFormat(), format_);
    if (!encoder) {
      Notify(kCannotConvert);
      return;
    }
  }

  std::unique_ptr<WaveInput> input = devices_.NewInput();
  Status s = input->Open(CaptureFormat(), kInputBuffers, kInputBufferBytes, this);
  if (!s.ok()) {
    RecordingNotStarted("Cannot open the sound input device. " + s.message());
    return;
  }
  // The recording goes into a new file beside the old one and takes its place only once
  // recording has started: until then the old file is untouched, whatever fails.
  std::string temp;
  std::unique_ptr<SoundFile> file;
  s = files_.CreateTemp(path, &temp, &file);
  if (s.ok()) {
    // If the writer cannot begin, the temporary file is closed before it is removed.
    s = writer_.Begin(file.get(), format_);
    if (!s.ok()) {
      file.reset();
      files_.Remove(temp);
    }
  }
  if (!s.ok()) {
    input->Close();
    RecordingNotStarted("Cannot create file \"" + path + "\". " + s.message());
    return;
  }
  // The ring and the failure flag are reset before Start, since captured data can arrive from
  // Start on.
  rec_ring_.Clear();
  rec_failed_ = false;
  s = input->Start();
  if (s.ok()) {
    input_ = std::move(input);
    encoder_ = std::move(encoder);
    rec_file_ = std::move(file);
    // The members are set before Replace, because Replace needs *rec_file_ and InputData needs
    // input_ and encoder_.
    s = files_.Replace(*rec_file_, temp, path);
    if (s.ok()) {
      WaveInStart();
      return;
    }
    // What was captured meanwhile finds no recording any more.
    input = std::move(input_);
    input->Stop();
    encoder_.reset();
    rec_file_.reset();
    s = Status::Error("Cannot replace file \"" + path + "\". " + s.message());
  } else {
    s = Status::Error("Cannot start recording. " + s.message());
  }
  // Every failure path reaches this point with the device closed and the temporary file closed and
  // removed, so the file at `path` is as it was.
  input->Close();
  file.reset();
  files_.Remove(temp);
  RecordingNotStarted(s.message());
}

// kRecordingStopped is sent even though no kRecordingStarted came, so the client also learns of a
// request that failed.
void SndservForm::RecordingNotStarted(const std::string& text) {
  view_.ShowError(text);
  Notify(kRecordingStopped);
}

void SndservForm::WaveInStart() {
  recording_ = true;
  Notify(kRecordingStarted);
}

void SndservForm::WaveInStop() { Notify(kRecordingStopped); }

// The loop writes what fits into the ring, then encodes whole chunks out of it. This frees room,
// so a capture buffer of any size passes through. After a failure, rec_failed_ drops all later
// data. StopProcedure is only called outside a stop, since this callback may run inside
// CloseRecording's input_->Stop().
void SndservForm::InputData(const uint8_t* data, size_t size) {
  if (!input_ || rec_failed_) return;
  while (size > 0) {
    const size_t n = rec_ring_.Write(data, size);
    data += n;
    size -= n;
    Status s = DrainRecording(false);
    if (!s.ok()) {
      rec_failed_ = true;
      if (recording_ && !in_stop_) {
        StopProcedure();
        view_.ShowError("Recording stopped. " + s.message());
      }
      return;
    }
  }
}

// The message is not used; the recording ends as on a stop request, so the file is still finished.
void SndservForm::InputFailed(const std::string&) {
  if (recording_ && !in_stop_) StopProcedure();
}

// Bytes are encoded in chunks of kRecordRingBufferBytes. Without `end`, a partial chunk stays in
// the ring for a later call. With `end`, the remainder goes too, followed by an empty call that
// flushes what the encoder holds.
Status SndservForm::DrainRecording(bool end) {
  uint8_t chunk[kRecordRingBufferBytes];
  std::string out;
  while (rec_ring_.size() >= sizeof chunk || (end && rec_ring_.size() > 0)) {
    const size_t n = rec_ring_.Read(chunk, sizeof chunk);
    out.clear();
    Status s = encoder_->Convert(chunk, n, false, &out);
    if (s.ok()) s = writer_.Append(out.data(), out.size());
    if (!s.ok()) return s;
  }
  if (end) {
    out.clear();
    Status s = encoder_->Convert(nullptr, 0, true, &out);
    if (s.ok()) s = writer_.Append(out.data(), out.size());
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

void SndservForm::CloseRecording() {
  // What the device still holds goes into the file, then the header gets its final sizes:
  // whatever ends the recording, the file stays a complete WAVE file.
  input_->Stop();
  // Stop has just delivered the last captured data through InputData into the ring, so this drain
  // includes it. After a failure the drain is skipped, and so is the error display below, since
  // InputData has already shown one.
  Status s = rec_failed_ ? Status::Ok() : DrainRecording(true);
  input_->Close();
  Status f = writer_.Finish();
  input_.reset();
  encoder_.reset();
  rec_file_.reset();
  rec_ring_.Clear();
  recording_ = false;
  WaveInStop();
  if (!rec_failed_ && (!s.ok() || !f.ok())) view_.ShowError("Recording stopped. " + (s.ok() ? f : s).message());
}

// offset_ms_ is stored even when the request then fails. Failures here are answered only with
// codes. An offset equal to the file's duration is accepted; one beyond it fails.
void SndservForm::DdePlaybackPokeData() {
  if (playing_ || recording_ || closing_) return;
  const PlaybackRequest request = ParsePlayback(texts_[kItemPlayback]);
  offset_ms_ = request.offset_ms;
  if (!files_.Exists(request.file)) {
    Notify(kFileMissing);
    return;
  }
  std::unique_ptr<SoundFile> file;
  WaveInfo info;
  if (!files_.OpenRead(request.file, &file).ok() || !ReadWaveHeader(*file, &info).ok()) {
    Notify(kPlaybackFailed);
    return;
  }
  if (info.DurationMs() < static_cast<uint64_t>(offset_ms_)) {
    Notify(kPlaybackFailed);
    return;
  }
  WaveFormat out_format;
  std::unique_ptr<Converter> decoder;
  if (!OpenPlayback(devices_, info.format, &decoder, &out_format)) {
    Notify(kPlaybackFailed);
    return;
  }
  std::unique_ptr<WaveOutput> output = devices_.NewOutput();
  if (!output->Open(out_format, kOutputBuffers, kOutputBufferBytes, this).ok()) {
    Notify(kOutputDeviceFailed);
    return;
  }
  output_ = std::move(output);
  decoder_ = std::move(decoder);
  play_file_ = std::move(file);
  play_info_ = info;
  out_format_ = out_format;
  // play_pos_ counts bytes from the start of the data chunk, capped at data_size, so an offset at
  // the end leaves nothing to read.
  play_pos_ = std::min(info.format.MsToBytes(static_cast<uint64_t>(offset_ms_)), info.data_size);
  play_flushed_ = false;
  play_error_.clear();
  decoded_.clear();
  play_ring_.Clear();
  // The buffers are filled before Start, because the device opens paused and plays what was queued
  // from Start on.
  if (!FeedOutput().ok() || !play_error_.empty() || !output_->Start().ok()) {
    ClosePlayback();
    Notify(kPlaybackFailed);
    return;
  }
  WaveOutStart();
  // When nothing could be queued, no BufferDone will ever come, so the playback ends at once.
  if (playing_ && output_->Queued() == 0) WaveOutStop();  // nothing left to play
}

void SndservForm::WaveOutStart() {
  playing_ = true;
  Notify(kPlaybackStarted);
}

void SndservForm::WaveOutStop() {
  // The output stopped: by a stop request or at the end of the data.
  StopProcedure();
}

// Each pass does the first step that applies: move decoded bytes into the ring, stop after an
// error, flush the decoder once at the end of the data, or read and decode the next piece. Without
// a decoder, the raw bytes are played as they are.
Status SndservForm::FillPlayRing() {
  const WaveFormat& f = play_info_.format;
  while (play_ring_.free() > 0) {
    if (!decoded_.empty()) {
      const size_t n = play_ring_.Write(reinterpret_cast<const uint8_t*>(decoded_.data()), decoded_.size());
      decoded_.erase(0, n);
      continue;
    }
    if (!play_error_.empty()) break;
    if (play_pos_ >= play_info_.data_size) {
      if (decoder_ && !play_flushed_) {
        play_flushed_ = true;
        Status s = decoder_->Convert(nullptr, 0, true, &decoded_);
        if (!s.ok()) return s;
        continue;
      }
      break;
    }
    // Pieces hold whole blocks. With 4096 bytes and a block_align of 6, a piece is 4092 bytes. A
    // block larger than the ring is read whole.
    size_t chunk = kPlayRingBufferBytes - kPlayRingBufferBytes % f.block_align;
    if (chunk == 0) chunk = f.block_align;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(chunk, play_info_.data_size - play_pos_));
    std::string raw(n, '\0');
    size_t got = 0;
    Status s = play_file_->ReadAt(play_info_.data_offset + play_pos_, raw.data(), n, &got);
    if (!s.ok()) return s;
    if (got != n) return Status::Error("the file is truncated");
    play_pos_ += n;
    if (decoder_) {
      s = decoder_->Convert(reinterpret_cast<const uint8_t*>(raw.data()), n, false, &decoded_);
      if (!s.ok()) return s;
    } else {
      decoded_ = std::move(raw);
    }
  }
  return Status::Ok();
}

Status SndservForm::FeedOutput() {
  uint8_t buf[kOutputBufferBytes];
  // Each device buffer gets whole frames of the output format. With a 4000-byte buffer and a
  // block_align of 6, that is 3996 bytes.
  size_t want = sizeof buf - sizeof buf % out_format_.block_align;
  if (want == 0) want = sizeof buf;
  while (output_->Queued() < kOutputBuffers) {
    // After a failure to read or decode more, what was decoded before still goes out.
    Status s = FillPlayRing();
    // A failure to fill is only recorded here, so whatever is already in the ring is still
    // written. A failed Write is returned.
    if (!s.ok()) play_error_ = s.message();
    const size_t n = play_ring_.Read(buf, want);
    if (n == 0) break;
    s = output_->Write(buf, n);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

// This is ignored when not playing or during a stop, since ClosePlayback's Stop may report
// buffers. Playback ends when no buffer is left queued.
void SndservForm::BufferDone() {
  if (!playing_ || in_stop_) return;
  // After a failure, what was decoded still plays; the end comes as at the end of the file,
  // and then the failure is shown.
  Status s = FeedOutput();
  if (!s.ok() && play_error_.empty()) play_error_ = s.message();
  if (output_->Queued() == 0) {
    const std::string error = play_error_;
    WaveOutStop();
    if (!error.empty()) view_.ShowError("Playback stopped. " + error);
  }
}

// This also works when output_ was never set. It neither clears playing_ nor notifies; its callers
// do that.
void SndservForm::ClosePlayback() {
  if (output_) {
    output_->Stop();
    output_->Close();
  }
  output_.reset();
  decoder_.reset();
  play_file_.reset();
  decoded_.clear();
  play_ring_.Clear();
}

// in_stop_ makes callbacks raised by the device's Stop return without stopping a second time.
// Starting a recording or a playback is refused while the other runs, so at most one branch has
// work to do. When idle, nothing happens.
void SndservForm::StopProcedure() {
  if (in_stop_) return;
  in_stop_ = true;
  if (recording_) {
    CloseRecording();
  } else if (playing_) {
    ClosePlayback();
    playing_ = false;
    Notify(kPlaybackStopped);
  }
  in_stop_ = false;
}

void SndservForm::DdeStopPokeData() { StopProcedure(); }

// While recording, the result is in bytes captured. While playing, it is milliseconds played plus
// the start offset, so 2000 ms played from an offset of 2500 gives 4500. When idle it is -1.
// Values are capped at the int32 maximum.
int32_t SndservForm::Position() {
  int64_t pos = -1;
  if (recording_) {
    pos = static_cast<int64_t>(input_->PositionBytes());
  } else if (playing_) {
    pos = static_cast<int64_t>(out_format_.BytesToMs(output_->PositionBytes())) + offset_ms_;
  }
  return static_cast<int32_t>(std::min<int64_t>(pos, std::numeric_limits<int32_t>::max()));
}

void SndservForm::DdePositionPokeData() { Notify(kPosition, Position()); }

void SndservForm::DdeFormatPokeData() {
  // The chooser waits for the user; a second poke meanwhile shows the one that is open.
  if (choosing_) {
    view_.FocusChooser();
    return;
  }
  choosing_ = true;
  view_.ShowNormal();
  WaveFormat chosen = format_;
  // format_ changes only when the user confirms. The next recording reads it when it starts.
  if (view_.ChooseFormat(kFormatTitle, &chosen)) format_ = chosen;
  view_.MinimizeAndHide();
  choosing_ = false;
}

// closing_ refuses new recordings and playbacks in the events still handled before the window
// closes.
void SndservForm::DdeClosePokeData() {
  closing_ = true;
  view_.Close();
}

// Whatever is running is stopped, so a recording's file is finished before the program ends.
void SndservForm::FormClose() {
  closing_ = true;
  StopProcedure();
}

}  // namespace sndserv
