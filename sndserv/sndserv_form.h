// The server's behaviour, free of the window system: the DDE items of the topic
// DdeTalvoSound with their texts, the state (idle, recording, playing), the recording and
// playback pipelines and the notifications to the client window. The Win32 program binds
// its DDE server, devices and window to this class; tests drive it with fakes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sndserv/ports.h"
#include "sndserv/ring_buffer.h"
#include "sndserv/wave_file.h"

namespace sndserv {

extern const char kTopic[];         // "DdeTalvoSound"
extern const char kFormatTitle[];   // "Select audio format"
constexpr unsigned kNotifyMessage = 3022;
constexpr uint32_t kNoClient = 0xFFFF;  // the broadcast handle: no client window known

/// Event codes of the notification message (its first parameter).
enum NotifyCode : int32_t {
  kPlaybackStopped = 0,
  kPlaybackStarted = 1,
  kRecordingStopped = 2,
  kRecordingStarted = 3,
  kFileMissing = 11,
  kPlaybackFailed = 12,
  kPosition = 13,
  kOutputDeviceFailed = 14,
  kCannotConvert = 15,
};

/// Pipeline settings.
constexpr int kInputBuffers = 500;
constexpr size_t kInputBufferBytes = 8192;
constexpr int kRecordRingBuffers = 10;
constexpr size_t kRecordRingBufferBytes = 4096;
constexpr int kPlayRingBuffers = 100;
constexpr size_t kPlayRingBufferBytes = 4096;
constexpr int kOutputBuffers = 50;
constexpr size_t kOutputBufferBytes = 4096;
/// At most this many characters behind "?" are read as the start offset.
constexpr size_t kMaxOffsetChars = 200;

/// The items of the topic with their texts at start.
struct DdeItem {
  const char* name;
  const char* start_text;
};
extern const DdeItem kItems[7];

/// The playback poke's text split into the file name and the start offset in milliseconds.
/// Behind "?" a number, or the digits it starts with (a number beyond any file's length
/// included), is the offset; a text that starts with no digit, or a negative number, is 0.
struct PlaybackRequest {
  std::string file;
  int64_t offset_ms = 0;
};
PlaybackRequest ParsePlayback(const std::string& text);
/// The client window handle a DdeInit text stands for (kNoClient when it is no number).
uint32_t ParseClientHandle(const std::string& text);

class SndservForm : private InputListener, private OutputListener {
 public:
  SndservForm(FormView& view, AudioDevices& devices, SoundFiles& files);
  ~SndservForm() override;
  SndservForm(const SndservForm&) = delete;
  SndservForm& operator=(const SndservForm&) = delete;

  /// The item's current text; false for a name that is not an item of the topic. Item names
  /// match without regard to case, as DDE names do.
  bool ItemText(const std::string& item, std::string* text) const;
  /// A poke: the text becomes the item's text and the item's handler runs. False for a name
  /// that is not an item.
  bool Poke(const std::string& item, const std::string& text);

  // Handlers, as the items and the window's events call them.
  void FormCreate();
  void DdeInitPokeData();
  void DdeRecordPokeData();
  void DdePlaybackPokeData();
  void DdeStopPokeData();
  void DdePositionPokeData();
  void DdeFormatPokeData();
  void DdeClosePokeData();
  void FormClose();

  bool recording() const { return recording_; }
  bool playing() const { return playing_; }
  uint32_t client() const { return client_; }
  int64_t offset_ms() const { return offset_ms_; }
  const WaveFormat& recording_format() const { return format_; }
  /// The current position as a position request answers it.
  int32_t Position();

 private:
  void Notify(int32_t code, int32_t value = 0);
  void StopProcedure();
  void WaveInStart();
  void WaveInStop();
  void WaveOutStart();
  void WaveOutStop();
  void CloseRecording();
  // A record poke that could not start: shown, and the client told that nothing records.
  void RecordingNotStarted(const std::string& text);
  void ClosePlayback();
  // Moves captured sound through the converter into the file; `end` takes all that is left.
  Status DrainRecording(bool end);
  // Fills the free output buffers from the file.
  Status FeedOutput();
  Status FillPlayRing();

  // InputListener
  void InputData(const uint8_t* data, size_t size) override;
  void InputFailed(const std::string& message) override;
  // OutputListener
  void BufferDone() override;

  FormView& view_;
  AudioDevices& devices_;
  SoundFiles& files_;
  std::vector<std::string> texts_;  // by index of kItems

  uint32_t client_ = kNoClient;
  bool playing_ = false;
  bool recording_ = false;
  bool closing_ = false;   // DdeClose came: no recording or playback starts any more
  bool choosing_ = false;  // the format chooser is open
  int64_t offset_ms_ = 0;
  WaveFormat format_;  // the recording format

  // Recording.
  std::unique_ptr<WaveInput> input_;
  std::unique_ptr<Converter> encoder_;
  std::unique_ptr<SoundFile> rec_file_;
  WaveWriter writer_;
  RingBuffer rec_ring_{kRecordRingBuffers, kRecordRingBufferBytes};
  bool rec_failed_ = false;

  // Playback.
  std::unique_ptr<WaveOutput> output_;
  std::unique_ptr<Converter> decoder_;
  std::unique_ptr<SoundFile> play_file_;
  WaveInfo play_info_;
  WaveFormat out_format_;
  uint64_t play_pos_ = 0;  // next byte of the file's data to read
  bool play_flushed_ = false;
  std::string play_error_;  // why no more sound could be read: the rest still plays
  std::string decoded_;     // decoded sound that did not fit into the ring yet
  RingBuffer play_ring_{kPlayRingBuffers, kPlayRingBufferBytes};
  bool in_stop_ = false;
};

}  // namespace sndserv
