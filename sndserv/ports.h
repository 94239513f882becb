// The ports through which the server reaches the system: sound files, the capture and
// playback devices, the format converter, the client's window and the server's own window.
// Every call and every callback runs on the program's one thread (the message loop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/status.h"
#include "sndserv/wave_format.h"

namespace sndserv {

using talvo::Status;

/// An open file with reads and writes at any offset.
class SoundFile {
 public:
  virtual ~SoundFile() = default;
  virtual uint64_t Size() = 0;
  /// Reads up to `n` bytes at `offset`; `*got` is how many were there.
  virtual Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) = 0;
  virtual Status WriteAt(uint64_t offset, const void* data, size_t n) = 0;
};

class SoundFiles {
 public:
  virtual ~SoundFiles() = default;
  /// The path names an existing file (not a folder).
  virtual bool Exists(const std::string& path) = 0;
  virtual Status Remove(const std::string& path) = 0;
  virtual Status OpenRead(const std::string& path, std::unique_ptr<SoundFile>* file) = 0;
  /// Creates the file, or empties it when it exists.
  virtual Status Create(const std::string& path, std::unique_ptr<SoundFile>* file) = 0;
  /// Creates a new file with a name of its own in the folder of `beside` (which need not
  /// exist), for writing what is to replace `beside`. Refuses a `beside` that names a device.
  virtual Status CreateTemp(const std::string& beside, std::string* temp_path, std::unique_ptr<SoundFile>* file) = 0;
  /// Renames `from`, open as `file`, to `to`, replacing a file there in one step, and checks
  /// that `to` then is `file`.
  virtual Status Replace(SoundFile& file, const std::string& from, const std::string& to) = 0;
};

/// The files of the machine (Win32 or POSIX, chosen at build time).
std::unique_ptr<SoundFiles> NewSystemSoundFiles();

/// Told of what the capture device records.
class InputListener {
 public:
  virtual ~InputListener() = default;
  /// Recorded sound, in the order it was captured.
  virtual void InputData(const uint8_t* data, size_t size) = 0;
  /// The device stopped recording by itself (removed, failed).
  virtual void InputFailed(const std::string& message) = 0;
};

/// The capture device (the wave mapper's input).
class WaveInput {
 public:
  virtual ~WaveInput() = default;
  virtual Status Open(const WaveFormat& format, int buffers, size_t buffer_bytes, InputListener* listener) = 0;
  virtual Status Start() = 0;
  /// Stops recording; what was captured until then reaches the listener before it returns.
  virtual void Stop() = 0;
  virtual void Close() = 0;
  /// Bytes captured since Start.
  virtual uint64_t PositionBytes() = 0;
};

class OutputListener {
 public:
  virtual ~OutputListener() = default;
  /// A buffer written earlier has been played and is free again.
  virtual void BufferDone() = 0;
};

/// The playback device (the wave mapper's output). It is opened paused: buffers written
/// before Start play from Start on.
class WaveOutput {
 public:
  virtual ~WaveOutput() = default;
  virtual Status Open(const WaveFormat& format, int buffers, size_t buffer_bytes, OutputListener* listener) = 0;
  /// Queues one buffer (at most buffer_bytes); fails when every buffer is in use.
  virtual Status Write(const uint8_t* data, size_t size) = 0;
  /// Buffers written and not yet played.
  virtual int Queued() = 0;
  virtual Status Start() = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  /// Bytes played since Start.
  virtual uint64_t PositionBytes() = 0;
};

/// One open conversion between two formats (an ACM stream).
class Converter {
 public:
  virtual ~Converter() = default;
  /// Converts the next piece of the stream and appends the result to `out`. With `end` set,
  /// the converter also gives out what it still holds.
  virtual Status Convert(const uint8_t* data, size_t size, bool end, std::string* out) = 0;
};

class AudioDevices {
 public:
  virtual ~AudioDevices() = default;
  virtual std::unique_ptr<WaveInput> NewInput() = 0;
  virtual std::unique_ptr<WaveOutput> NewOutput() = 0;
  /// A direct conversion, or null when the system has none for this pair.
  virtual std::unique_ptr<Converter> OpenConverter(const WaveFormat& from, const WaveFormat& to) = 0;
  /// The PCM format the system decodes `format` to; false when it cannot.
  virtual bool SuggestPcm(const WaveFormat& format, WaveFormat* pcm) = 0;
};

/// The server's own (hidden) window and what it shows.
class FormView {
 public:
  virtual ~FormView() = default;
  /// Sends the notification message to the client window (already known to be set).
  virtual void Notify(uint32_t client, int32_t code, int32_t value) = 0;
  virtual void ShowNormal() = 0;
  virtual void MinimizeAndHide() = 0;
  /// The format chooser; `format` holds the current format and receives the chosen one.
  virtual bool ChooseFormat(const std::string& title, WaveFormat* format) = 0;
  /// Brings the format chooser that is open to the front.
  virtual void FocusChooser() = 0;
  /// Closes the window, which ends the program (after the current event).
  virtual void Close() = 0;
  /// The program's error display for failures the server does not answer with a code.
  virtual void ShowError(const std::string& text) = 0;
};

}  // namespace sndserv
