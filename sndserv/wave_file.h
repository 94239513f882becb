// RIFF WAVE files: the reader checks the header and finds the sound data; the writer keeps a
// growing file valid after every piece it appends.
#pragma once

#include <cstdint>
#include <string>

#include "common/status.h"
#include "sndserv/ports.h"
#include "sndserv/wave_format.h"

namespace sndserv {

struct WaveInfo {
  WaveFormat format;
  uint64_t data_offset = 0;  // of the first data byte in the file
  uint64_t data_size = 0;    // whole blocks only
  bool has_fact = false;
  uint32_t fact_samples = 0;

  /// Length of the data in milliseconds.
  uint64_t DurationMs() const { return format.BytesToMs(data_size); }
};

/// Reads the header of a WAVE file. Refuses, with a message, a file that is no RIFF WAVE,
/// is shorter than its header says, has a chunk whose size runs past the file or a format
/// chunk too small for its fields, lacks the format or data chunk, or has a format that
/// cannot describe sound. Reads nothing past the end of the file.
Status ReadWaveHeader(SoundFile& file, WaveInfo* info);

/// Writes a WAVE file: "RIFF", "fmt " (16 bytes for PCM, else the full format with its
/// extra bytes), "fact" (for compressed formats), "data".
class WaveWriter {
 public:
  /// Writes the header of a file with no data yet.
  Status Begin(SoundFile* file, const WaveFormat& format);
  /// Appends sound data and updates the sizes in the header, so the file is complete after
  /// every call.
  Status Append(const void* data, size_t size);
  /// Adds the pad byte after odd-sized data and the final sizes.
  Status Finish();

  uint64_t data_size() const { return data_size_; }

 private:
  Status WriteSizes(bool padded);

  SoundFile* file_ = nullptr;
  WaveFormat format_;
  uint64_t fact_offset_ = 0;  // 0: no fact chunk
  uint64_t data_offset_ = 0;
  uint64_t data_size_ = 0;
};

}  // namespace sndserv
