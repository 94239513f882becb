// Test doubles of the server's ports: files in memory, capture and playback devices driven by
// the test, a converter table, and a window that records what it was asked to do.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sndserv/ports.h"

namespace sndserv {

class MemorySoundFiles : public SoundFiles {
 public:
  bool Exists(const std::string& path) override { return files.count(path) != 0; }
  Status Remove(const std::string& path) override;
  Status OpenRead(const std::string& path, std::unique_ptr<SoundFile>* file) override;
  Status Create(const std::string& path, std::unique_ptr<SoundFile>* file) override;
  /// The new file is "<beside>.~N".
  Status CreateTemp(const std::string& beside, std::string* temp_path, std::unique_ptr<SoundFile>* file) override;
  Status Replace(SoundFile& file, const std::string& from, const std::string& to) override;

  std::map<std::string, std::shared_ptr<std::string>> files;
  std::vector<std::string> read_only;  // refuse Create, Remove and being replaced
  std::vector<std::string> devices;    // names of devices, not of files
  bool replace_fails = false;          // another program holds the old file
  /// Writes fail once a file would grow past this size (a full disk).
  size_t disk_limit = SIZE_MAX;
  std::string Contents(const std::string& path) const;
};

/// A capture device; the test hands it sound with Capture() once it is started.
class FakeInput : public WaveInput {
 public:
  struct Shared {
    bool open_fails = false;
    bool start_fails = false;
    WaveFormat format;
    int buffers = 0;
    size_t buffer_bytes = 0;
    bool open = false;
    bool started = false;
    std::string held;  // captured but not yet handed on: goes out on Stop
    uint64_t position = 0;
    InputListener* listener = nullptr;
  };
  explicit FakeInput(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  Status Open(const WaveFormat& format, int buffers, size_t buffer_bytes, InputListener* listener) override;
  Status Start() override;
  void Stop() override;
  void Close() override;
  uint64_t PositionBytes() override { return s_->position; }

 private:
  std::shared_ptr<Shared> s_;
};

/// A playback device; the test plays queued buffers with FakeDevices::Play().
class FakeOutput : public WaveOutput {
 public:
  struct Shared {
    bool open_fails = false;
    bool start_fails = false;
    WaveFormat format;
    int buffers = 0;
    size_t buffer_bytes = 0;
    bool open = false;
    bool started = false;
    std::vector<std::string> queued;
    std::string played;  // every byte played, in order
    OutputListener* listener = nullptr;
  };
  explicit FakeOutput(std::shared_ptr<Shared> s) : s_(std::move(s)) {}
  Status Open(const WaveFormat& format, int buffers, size_t buffer_bytes, OutputListener* listener) override;
  Status Write(const uint8_t* data, size_t size) override;
  int Queued() override { return static_cast<int>(s_->queued.size()); }
  Status Start() override;
  void Stop() override;
  void Close() override;
  uint64_t PositionBytes() override { return s_->played.size(); }

 private:
  std::shared_ptr<Shared> s_;
};

/// Devices and conversions. The codecs are as strict as the system's: they refuse an empty
/// source and one that is not whole blocks. "GSM" encodes every 640 bytes of 11025 Hz PCM to a
/// 65-byte block of their first 65 bytes and decodes a block to 640 bytes (its 65 bytes, then
/// silence); only the pairs in `conversions` open. MS ADPCM and IMA ADPCM decode (to PCM at
/// their rate) with the reference decoder, which fails on a block header out of range.
class FakeDevices : public AudioDevices {
 public:
  FakeDevices();
  std::unique_ptr<WaveInput> NewInput() override { return std::make_unique<FakeInput>(in); }
  std::unique_ptr<WaveOutput> NewOutput() override { return std::make_unique<FakeOutput>(out); }
  std::unique_ptr<Converter> OpenConverter(const WaveFormat& from, const WaveFormat& to) override;
  bool SuggestPcm(const WaveFormat& format, WaveFormat* pcm) override;

  /// Captures `bytes` of sound: a pattern of 16-bit samples, handed to the listener.
  void Capture(size_t bytes, bool hold = false);
  /// Plays `n` queued buffers (all when n < 0), telling the listener of each.
  void Play(int n = -1);

  std::shared_ptr<FakeInput::Shared> in = std::make_shared<FakeInput::Shared>();
  std::shared_ptr<FakeOutput::Shared> out = std::make_shared<FakeOutput::Shared>();
  std::vector<std::pair<WaveFormat, WaveFormat>> conversions;
  bool encode_fails = false;  // conversions open but fail on data
  bool decode_fails = false;
  std::string captured;       // every byte captured, in order
};

class FakeView : public FormView {
 public:
  struct Message {
    uint32_t client;
    int32_t code;
    int32_t value;
  };
  void Notify(uint32_t client, int32_t code, int32_t value) override { sent.push_back({client, code, value}); }
  void ShowNormal() override { calls.push_back("normal"); }
  void MinimizeAndHide() override { calls.push_back("hide"); }
  bool ChooseFormat(const std::string& title, WaveFormat* format) override;
  void FocusChooser() override { calls.push_back("focus"); }
  void Close() override { calls.push_back("close"); }
  void ShowError(const std::string& text) override { errors.push_back(text); }

  /// The codes sent so far, and forgets them.
  std::vector<int32_t> TakeCodes();

  std::vector<Message> sent;
  std::vector<std::string> calls;
  std::vector<std::string> errors;
  bool choose_ok = false;
  WaveFormat choice;
  std::function<void()> while_choosing;  // runs while the chooser is open
  WaveFormat offered;  // the format the chooser was opened with
};

}  // namespace sndserv
