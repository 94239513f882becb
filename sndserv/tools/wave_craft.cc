/*
 * Builds WAVE files in memory for tests. The format helpers fill a WaveFormat for the two ADPCMs
 * and for WAVE_FORMAT_EXTENSIBLE. ToneData and AdpcmBlocks make the sample bytes, and WaveBytes
 * wraps a format and its data in RIFF chunks. CraftedFile combines these into named files, most
 * built valid and then altered in one field, and kCraftedKinds lists the names it knows.
 * AdpcmBlocks starts from a fixed seed, so two calls with one format return the same bytes;
 * callers that compare a file's data with a second copy depend on this.
 */
#include "sndserv/tools/wave_craft.h"

#include <cmath>
#include <cstring>

#include "common/bytes.h"

namespace sndserv {

namespace {

// Seven coefficient pairs that MsAdpcmFormat writes, in this order, after the count 7 in the
// format's extra bytes.
constexpr int16_t kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};

// Appends one RIFF chunk made of the four id bytes, the body size, the body, and a zero pad byte
// when the size is odd. The stored size excludes the pad, so a 3-byte body takes 12 bytes of
// output.
void PutChunk(std::string* out, const char* id, const std::string& body) {
  out->append(id, 4);
  talvo::PutU32(out, static_cast<uint32_t>(body.size()));
  *out += body;
  if (body.size() & 1) out->push_back('\0');
}

// Bytes that look random but are the same on every run.
uint32_t Next(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  // One linear congruential step on the caller's state. The low 8 bits, the least random ones of
  // such a generator, are dropped.
  return *state >> 8;
}

}  // namespace

namespace {
// The fields both ADPCMs share; `spb` samples per block.
WaveFormat Adpcm(uint16_t tag, uint32_t rate, uint16_t channels, uint16_t block_align, uint32_t spb) {
  WaveFormat f;
  f.tag = tag;
  f.channels = channels;
  f.samples_per_sec = rate;
  f.block_align = block_align;
  f.bits_per_sample = 4;
  // Bytes per second from whole blocks, computed in 32 bits. For 22050 Hz, 512-byte blocks and
  // 1012 samples per block this gives 22050 * 512 / 1012 = 11155 after truncation.
  f.avg_bytes_per_sec = rate * block_align / spb;
  // Samples per block open the extra bytes, where SamplesPerBlock reads them back.
  talvo::PutU16(&f.extra, static_cast<uint16_t>(spb));
  return f;
}
}  // namespace

WaveFormat MsAdpcmFormat(uint32_t rate, uint16_t channels, uint16_t block_align) {
  // Each channel's header takes 7 bytes and itself carries two samples, and every other byte holds
  // two 4-bit samples. So 512 bytes mono give (512 - 7) * 2 / 1 + 2 = 1012.
  WaveFormat f = Adpcm(kFormatMsAdpcm, rate, channels, block_align, (block_align - 7u * channels) * 2 / channels + 2);
  // After the count come the 14 coefficient values, which makes 32 extra bytes in all.
  talvo::PutU16(&f.extra, 7);
  for (const auto& c : kCoefficients) {
    talvo::PutU16(&f.extra, static_cast<uint16_t>(c[0]));
    talvo::PutU16(&f.extra, static_cast<uint16_t>(c[1]));
  }
  return f;
}

WaveFormat ImaAdpcmFormat(uint32_t rate, uint16_t channels, uint16_t block_align) {
  // A 4-byte header per channel holds one sample and every other byte holds two. So 512 bytes mono
  // give (512 - 4) * 2 + 1 = 1017.
  return Adpcm(kFormatImaAdpcm, rate, channels, block_align, (block_align - 4u * channels) * 2 / channels + 1);
}

WaveFormat ExtensibleFormat(uint16_t sub, uint32_t rate, uint16_t channels, uint16_t bits) {
  WaveFormat f = PcmFormat(rate, channels, bits);
  // Keeps PcmFormat's rate, block alignment and byte rate, so only the tag and the 22 extra bytes
  // change.
  f.tag = kFormatExtensible;
  // Front centre, or left and right.
  f.extra = ExtensibleExtra(sub, bits, channels == 1 ? 0x4 : 0x3);
  return f;
}

std::string WaveBytes(const WaveFormat& f, const std::string& data, const std::string& before_data) {
  std::string body = "WAVE";
  std::string fmt = f.Serialize();
  // Plain PCM gets the 16-byte layout without cbSize, as WaveWriter writes it; other formats keep
  // cbSize and their extra bytes.
  if (f.is_pcm()) fmt.resize(16);
  PutChunk(&body, "fmt ", fmt);
  // Caller's chunks go in whole between fmt and data, so they must already be padded.
  body += before_data;
  PutChunk(&body, "data", data);
  std::string out = "RIFF";
  // The RIFF size counts everything after the size field, the "WAVE" id included.
  talvo::PutU32(&out, static_cast<uint32_t>(body.size()));
  return out + body;
}

std::string ToneData(const WaveFormat& f, uint32_t ms, double freq) {
  // A 64-bit product, so high rates times long durations do not wrap; 22050 Hz for 500 ms gives
  // 11025 frames.
  const uint64_t frames = uint64_t{f.samples_per_sec} * ms / 1000;
  const bool is_float = f.Coding() == SampleCoding::kFloat;
  const size_t bytes = f.bits_per_sample / 8;
  std::string out;
  for (uint64_t i = 0; i < frames; ++i) {
    // Sine at 40 % of full scale, with the same value on every channel of a frame.
    const double v = 0.4 * std::sin(2 * M_PI * freq * static_cast<double>(i) / f.samples_per_sec);
    for (uint16_t c = 0; c < f.channels; ++c) {
      // The float's bit pattern is written as a 32-bit integer.
      if (is_float && bytes == 4) {
        const float x = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &x, 4);
        talvo::PutU32(&out, u);
      } else if (is_float) {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        talvo::PutU32(&out, static_cast<uint32_t>(u));
        talvo::PutU32(&out, static_cast<uint32_t>(u >> 32));
      } else if (bytes == 1) {
        // 8-bit samples are unsigned around 128; at 0.4 * 127 they stay within 77..179.
        out.push_back(static_cast<char>(128 + std::lround(v * 127)));
      } else {
        // Scaled to the width's largest positive value, such as 32767 for 16 bits or 8388607 for
        // 24. The value is then written from its lowest byte up, in two's complement.
        const int64_t s = std::llround(v * static_cast<double>((int64_t{1} << (8 * bytes - 1)) - 1));
        for (size_t b = 0; b < bytes; ++b) out.push_back(static_cast<char>((static_cast<uint64_t>(s) >> (8 * b)) & 0xFF));
      }
    }
  }
  return out;
}

std::string AdpcmBlocks(const WaveFormat& f, size_t blocks) {
  std::string out;
  // Fixed seed, so every call starts the same sequence.
  uint32_t state = 12345;
  const size_t ch = f.channels;
  for (size_t b = 0; b < blocks; ++b) {
    std::string block(f.block_align, '\0');
    // The whole block is noise first, and the loop below overwrites only the header fields a
    // decoder checks.
    for (char& c : block) c = static_cast<char>(Next(&state));
    for (size_t c = 0; c < ch; ++c) {
      // MS ADPCM puts all predictor bytes first, then one 16-bit step size per channel. With two
      // channels the predictors take bytes 0-1 and the step sizes bytes 2-5.
      if (f.tag == kFormatMsAdpcm) {
        block[c] = static_cast<char>(Next(&state) % 7);  // predictor
        block[ch + 2 * c] = 16;                          // step size
        block[ch + 2 * c + 1] = 0;
      } else {
        // IMA gives each channel a 4-byte header, and bytes 0-1 of it keep their noise.
        block[4 * c + 2] = static_cast<char>(Next(&state) % 89);  // step number
        block[4 * c + 3] = 0;
      }
    }
    out += block;
  }
  return out;
}

// CraftedFiles in the reader test checks that its case count equals this list's size, so a new
// kind needs a case there.
const std::vector<CraftedKind> kCraftedKinds = {
    {"msadpcm-spb0", "MS ADPCM whose samples per block are 0 (a codec divides by them)"},
    {"msadpcm-block1", "MS ADPCM with blocks of one byte"},
    {"msadpcm-spb-large", "MS ADPCM with more samples per block than its blocks hold"},
    {"msadpcm-coefficients", "MS ADPCM with a coefficient table of its own"},
    {"ima-spb", "IMA ADPCM whose samples per block disagree with its blocks"},
    {"ima-stereo-3ch", "IMA ADPCM with three channels"},
    {"msadpcm-predictor", "MS ADPCM with valid fields whose every other block has a predictor out of range"},
    {"ima-step", "IMA ADPCM with valid fields whose every other block has a step number out of range"},
    {"chunks", "a 0.5 s PCM tone behind a million empty chunks"},
    {"ext-24", "0.5 s of 24-bit PCM described by WAVE_FORMAT_EXTENSIBLE, stereo, 44100 Hz"},
    {"ext-float", "0.5 s of 32-bit float described by WAVE_FORMAT_EXTENSIBLE, mono, 48000 Hz"},
    {"float", "0.5 s of 32-bit float with the plain tag, mono, 22050 Hz"},
    {"ext-unknown", "WAVE_FORMAT_EXTENSIBLE with a sub-format GUID that is not a sound format"},
    {"rate-768k", "0.1 s of 16-bit PCM at 768000 Hz, more than any sound device plays"},
};

std::string CraftedFile(const std::string& name) {
  if (name == "msadpcm-spb0" || name == "msadpcm-block1" || name == "msadpcm-spb-large" ||
      name == "msadpcm-coefficients") {
    // The data is made before any field is altered, so the blocks match the unaltered layout with
    // 1012 samples per block.
    WaveFormat f = MsAdpcmFormat(22050, 1, 512);
    const std::string data = AdpcmBlocks(f, 12);
    std::string spb;
    // Samples per block occupy extra bytes 0-1; zeroing them or writing 4000 leaves the data
    // unchanged.
    if (name == "msadpcm-spb0") f.extra.replace(0, 2, std::string(2, '\0'));
    if (name == "msadpcm-spb-large") talvo::PutU16(&spb, 4000), f.extra.replace(0, 2, spb);
    // Byte 4 is the first byte of the first coefficient, so this table differs from the built-in
    // one there.
    if (name == "msadpcm-coefficients") f.extra[4] = 1;
    // Only the header changes; the data still holds 12 blocks of 512 bytes.
    if (name == "msadpcm-block1") f.block_align = 1;
    return WaveBytes(f, data);
  }
  if (name == "ima-spb" || name == "ima-stereo-3ch") {
    WaveFormat f = ImaAdpcmFormat(22050, 1, 512);
    const std::string data = AdpcmBlocks(f, 12);
    // Overwrites the first byte of the samples-per-block count, which then no longer fits 512-byte
    // blocks.
    if (name == "ima-spb") f.extra[0] = 2;
    // The blocks were made for one channel.
    if (name == "ima-stereo-3ch") f.channels = 3;
    return WaveBytes(f, data);
  }
  if (name == "msadpcm-predictor" || name == "ima-step") {
    const WaveFormat f = name == "ima-step" ? ImaAdpcmFormat(22050, 1, 512) : MsAdpcmFormat(22050, 1, 512);
    std::string data = AdpcmBlocks(f, 12);
    // In blocks 0, 2, ..., 10, channel 0's predictor (offset 0) or step number (offset 2) gets
    // 200. That is beyond the 7 and 89 that AdpcmBlocks stays below, while the format itself stays
    // valid.
    for (size_t b = 0; b < 12; b += 2) data[b * 512 + (f.tag == kFormatMsAdpcm ? 0 : 2)] = static_cast<char>(200);
    return WaveBytes(f, data);
  }
  if (name == "chunks") {
    const WaveFormat f = PcmFormat(22050);
    // Each empty chunk is an 8-byte header with size 0, so a million of them fill exactly the
    // 8,000,000 bytes reserved.
    std::string empty = "junk";
    talvo::PutU32(&empty, 0);
    std::string before;
    before.reserve(8000000);
    for (int i = 0; i < 1000000; ++i) before += empty;
    return WaveBytes(f, ToneData(f, 500, 500), before);
  }
  if (name == "ext-24" || name == "ext-float" || name == "float" || name == "ext-unknown") {
    // The float and ext-unknown kinds both take the last branch: float, mono, 22050 Hz.
    WaveFormat f = name == "ext-24"      ? ExtensibleFormat(kFormatPcm, 44100, 2, 24)
                   : name == "ext-float" ? ExtensibleFormat(kFormatIeeeFloat, 48000, 1, 32)
                                         : ExtensibleFormat(kFormatIeeeFloat, 22050, 1, 32);
    if (name == "float") {
      f.tag = kFormatIeeeFloat;
      f.extra.clear();
    }
    // The tone is made while the format still reads as float, so ext-unknown's data holds float
    // samples.
    const std::string data = ToneData(f, 500, 600);
    // Byte 9 lies in the GUID tail that starts at extra byte 8, so Coding returns kCoded.
    if (name == "ext-unknown") f.extra[9] = 0x7F;
    return WaveBytes(f, data);
  }
  if (name == "rate-768k") {
    // 100 ms at 768000 Hz makes 76800 frames.
    const WaveFormat f = PcmFormat(768000);
    return WaveBytes(f, ToneData(f, 100, 1000));
  }
  return "";
}

}  // namespace sndserv
