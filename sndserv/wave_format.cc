/*
 * Implements WaveFormat's derived values and the preset formats. Coding reads the tag, or for
 * WAVE_FORMAT_EXTENSIBLE the sub-format in the extra bytes, to tell integer, float and coded
 * samples apart. SamplesPerBlock gives the samples per block that the byte and time conversions
 * divide by. When it is 0, those conversions fall back to the byte rate. Serialize writes the
 * 18-byte layout with cbSize, followed by the extra bytes.
 */
#include "sndserv/wave_format.h"

#include <cstring>

#include "common/bytes.h"

namespace sndserv {

namespace {
// The GUID of WAVE_FORMAT_EXTENSIBLE's sub-format after its first two bytes (the format tag):
// {0000xxxx-0000-0010-8000-00aa00389b71}.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr size_t kExtensibleExtra = 22;  // valid bits, channel mask, sub-format GUID
}  // namespace

SampleCoding WaveFormat::Coding() const {
  uint16_t t = tag;
  if (tag == kFormatExtensible) {
    // Fewer than 22 extra bytes, or a GUID tail at extra offset 8 that differs from kGuidTail,
    // counts as coded.
    if (extra.size() < kExtensibleExtra || std::memcmp(extra.data() + 8, kGuidTail, sizeof kGuidTail) != 0) {
      return SampleCoding::kCoded;
    }
    // The sub-format's first two bytes, at extra offset 6, stand in for the tag.
    t = talvo::ByteView(extra.data(), extra.size()).U16(6);
  }
  if (t == kFormatPcm) return SampleCoding::kInteger;
  if (t == kFormatIeeeFloat) return SampleCoding::kFloat;
  return SampleCoding::kCoded;
}

std::string ExtensibleExtra(uint16_t sub, uint16_t valid_bits, uint32_t channel_mask) {
  std::string x;
  talvo::PutU16(&x, valid_bits);
  talvo::PutU32(&x, channel_mask);
  talvo::PutU16(&x, sub);
  // 2 + 4 + 2 + 14 = 22 bytes, the layout Coding reads back.
  x.append(reinterpret_cast<const char*>(kGuidTail), sizeof kGuidTail);
  return x;
}

uint32_t WaveFormat::SamplesPerBlock() const {
  // Linear formats count one sample per block, so their conversions go through block_align.
  if (is_linear()) return 1;
  if ((tag == kFormatGsm610 || tag == kFormatImaAdpcm || tag == kFormatMsAdpcm) && extra.size() >= 2) {
    // Only these three tags carry samples per block, in their first two extra bytes; any other tag
    // gives 0.
    return talvo::ByteView(extra.data(), extra.size()).U16(0);
  }
  return 0;
}

std::string WaveFormat::Serialize() const {
  std::string out;
  talvo::PutU16(&out, tag);
  talvo::PutU16(&out, channels);
  talvo::PutU32(&out, samples_per_sec);
  talvo::PutU32(&out, avg_bytes_per_sec);
  talvo::PutU16(&out, block_align);
  talvo::PutU16(&out, bits_per_sample);
  talvo::PutU16(&out, static_cast<uint16_t>(extra.size()));
  out += extra;
  return out;
}

uint64_t WaveFormat::BytesToMs(uint64_t bytes) const {
  uint32_t spb = SamplesPerBlock();
  // Block formats convert whole-block samples over the rate. Other formats use the byte rate and
  // give 0 when it is 0.
  if (spb != 0 && block_align != 0 && samples_per_sec != 0) {
    return BytesToSamples(bytes) * 1000 / samples_per_sec;
  }
  if (avg_bytes_per_sec == 0) return 0;
  return bytes * 1000 / avg_bytes_per_sec;
}

uint64_t WaveFormat::MsToBytes(uint64_t ms) const {
  if (block_align == 0) return 0;
  uint32_t spb = SamplesPerBlock();
  uint64_t blocks;
  if (spb != 0) {
    // Rounds down to whole blocks: 1000 ms of GSM at 11025 Hz gives 11025 / 320 = 34 blocks.
    blocks = ms * samples_per_sec / 1000 / spb;
  } else {
    blocks = ms * avg_bytes_per_sec / 1000 / block_align;
  }
  return blocks * block_align;
}

uint64_t WaveFormat::BytesToSamples(uint64_t bytes) const {
  if (block_align == 0) return 0;
  uint32_t spb = SamplesPerBlock();
  // A partial block adds no samples.
  if (spb != 0) return bytes / block_align * spb;
  if (avg_bytes_per_sec == 0) return 0;
  return bytes * samples_per_sec / avg_bytes_per_sec;
}

bool operator==(const WaveFormat& a, const WaveFormat& b) {
  return a.tag == b.tag && a.channels == b.channels && a.samples_per_sec == b.samples_per_sec &&
         a.avg_bytes_per_sec == b.avg_bytes_per_sec && a.block_align == b.block_align &&
         a.bits_per_sample == b.bits_per_sample && a.extra == b.extra;
}

WaveFormat PcmFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
  WaveFormat f;
  f.tag = kFormatPcm;
  f.channels = channels;
  f.samples_per_sec = rate;
  f.bits_per_sample = bits;
  // Bytes per frame, so 2 channels of 16 bits give 4.
  f.block_align = static_cast<uint16_t>(channels * bits / 8);
  f.avg_bytes_per_sec = rate * f.block_align;
  return f;
}

WaveFormat CaptureFormat() { return PcmFormat(44100); }

WaveFormat DefaultRecordingFormat() {
  WaveFormat f;
  f.tag = kFormatGsm610;
  f.channels = 1;
  f.samples_per_sec = 11025;
  f.avg_bytes_per_sec = 2239;
  f.block_align = 65;
  f.bits_per_sample = 0;
  // SamplesPerBlock reads these 320 samples per block from the extra bytes.
  talvo::PutU16(&f.extra, 320);
  return f;
}

WaveFormat FallbackRecordingFormat() { return PcmFormat(22050); }

std::string Describe(const WaveFormat& f) {
  std::string name;
  switch (f.tag) {
    case kFormatPcm: name = "PCM " + std::to_string(f.bits_per_sample) + " bit"; break;
    case kFormatGsm610: name = "GSM 6.10"; break;
    case kFormatImaAdpcm: name = "IMA ADPCM"; break;
    case kFormatMsAdpcm: name = "MS ADPCM"; break;
    case kFormatIeeeFloat: name = "float " + std::to_string(f.bits_per_sample) + " bit"; break;
    case kFormatAlaw: name = "A-law"; break;
    case kFormatMulaw: name = "u-law"; break;
    case kFormatExtensible:
      // Extensible formats are named after what Coding finds in the sub-format.
      name = (f.Coding() == SampleCoding::kFloat     ? "float "
              : f.Coding() == SampleCoding::kInteger ? "PCM "
                                                     : "extensible ") +
             std::to_string(f.bits_per_sample) + " bit";
      break;
    default: name = "format " + std::to_string(f.tag); break;
  }
  name += " " + std::to_string(f.samples_per_sec) + " Hz";
  name += f.channels == 1 ? " mono" : f.channels == 2 ? " stereo" : " " + std::to_string(f.channels) + " channels";
  return name;
}

}  // namespace sndserv
