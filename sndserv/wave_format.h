// Sound formats as the Windows multimedia API describes them (WAVEFORMATEX), with the few
// formats the server uses by name.
#pragma once

#include <cstdint>
#include <string>

namespace sndserv {

enum : uint16_t {
  kFormatPcm = 1,
  kFormatMsAdpcm = 2,
  kFormatIeeeFloat = 3,
  kFormatAlaw = 6,
  kFormatMulaw = 7,
  kFormatImaAdpcm = 0x11,
  kFormatGsm610 = 49,
  kFormatExtensible = 0xFFFE,
};

/// How the samples of a format are stored: as integers or floating-point numbers that a
/// program can read directly, or coded (compressed) so that only a codec reads them.
enum class SampleCoding { kInteger, kFloat, kCoded };

struct WaveFormat {
  uint16_t tag = kFormatPcm;
  uint16_t channels = 1;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  std::string extra;  // the bytes after cbSize (cbSize is extra.size())

  bool is_pcm() const { return tag == kFormatPcm; }
  /// Integer PCM, floating point, or one of them described by WAVE_FORMAT_EXTENSIBLE (whose
  /// sub-format is the first two bytes of the GUID in the extra bytes).
  SampleCoding Coding() const;
  bool is_linear() const { return Coding() != SampleCoding::kCoded; }
  /// Samples that one block holds: 1 for linear formats, the count stored in the extra bytes
  /// for the block codecs that keep it there (GSM 6.10, the ADPCMs), else 0 (not known).
  uint32_t SamplesPerBlock() const;
  /// Bytes of a WAVEFORMATEX for this format: 18 + cbSize (PCM files keep 16 of them).
  std::string Serialize() const;
  /// Milliseconds that `bytes` of data in this format last.
  uint64_t BytesToMs(uint64_t bytes) const;
  /// Byte offset of the block that holds the given time (rounded down to a block).
  uint64_t MsToBytes(uint64_t ms) const;
  /// Samples that `bytes` of data hold (whole blocks only).
  uint64_t BytesToSamples(uint64_t bytes) const;

  friend bool operator==(const WaveFormat& a, const WaveFormat& b);
  friend bool operator!=(const WaveFormat& a, const WaveFormat& b) { return !(a == b); }
};

/// The extra bytes of WAVE_FORMAT_EXTENSIBLE: valid bits, channel mask and the GUID of the
/// sub-format `sub` (a format tag such as kFormatPcm or kFormatIeeeFloat).
std::string ExtensibleExtra(uint16_t sub, uint16_t valid_bits, uint32_t channel_mask);

/// 16-bit PCM at the given rate and channel count.
WaveFormat PcmFormat(uint32_t rate, uint16_t channels = 1, uint16_t bits = 16);
/// What the capture device records: 16 bit, 44100 Hz, mono.
WaveFormat CaptureFormat();
/// The default recording format: GSM 6.10, mono, 11025 Hz, 2239 bytes per second, blocks of
/// 65 bytes holding 320 samples.
WaveFormat DefaultRecordingFormat();
/// The recording format used when the converter cannot produce the chosen one: PCM 22050 Hz.
WaveFormat FallbackRecordingFormat();

/// Readable form for logs and test output ("GSM 6.10 11025 Hz mono").
std::string Describe(const WaveFormat& f);

}  // namespace sndserv
