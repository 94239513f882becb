/*
 * Checks a wave format's fields against what the system's codecs assume, turns ADPCM blocks whose
 * headers would index past the codecs' tables into silence, and decodes single MS and IMA ADPCM
 * blocks to 16-bit samples. CheckFormatFields first checks the fields every format has, then sorts
 * by sample coding: integer and float formats are checked for sample size and block alignment,
 * coded ones per tag, with MS and IMA ADPCM handed to their own checks. SilenceDamagedBlocks and
 * DecodeAdpcmBlock read the same header bytes against the same limits, so a block the first leaves
 * alone passes the second's header check.
 */
#include "sndserv/codec_check.h"

#include <algorithm>
#include <cstring>

#include "common/bytes.h"

namespace sndserv {

namespace {

constexpr uint32_t kMaxChannels = 16;
// Eight times 48 kHz, the highest rate sound devices play. Wine's PulseAudio driver aborts the
// whole program on a stream it cannot describe (768 kHz and more), and a file's rate goes to the
// device as it stands.
constexpr uint32_t kMaxRate = 384000;

// The coefficient pairs every MS ADPCM file carries first (and the codecs use, whatever the
// file says).
constexpr int16_t kMsCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
constexpr int kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
constexpr size_t kMsHeaderBytes = 7;  // per channel: predictor, delta, two samples
constexpr int kMsMaxPredictor = 6;

constexpr int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int kImaIndexShift[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
constexpr size_t kImaHeaderBytes = 4;  // per channel: sample, step number, reserved
constexpr int kImaMaxStep = 88;

// Saturates to the 16-bit range: 40000 becomes 32767 and -40000 becomes -32768.
int16_t Clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

Status CheckMsAdpcm(const WaveFormat& f) {
  if (f.channels > 2) return Status::Error("MS ADPCM has one or two channels");
  if (f.bits_per_sample != 4) return Status::Error("MS ADPCM has 4-bit samples");
  talvo::ByteView x(f.extra.data(), f.extra.size());
  const uint32_t coefficients = x.U16(2);
  // The table starts at byte 4 of the extra bytes, 4 bytes per pair, and must hold at least the
  // seven standard pairs.
  if (f.extra.size() < 4 || coefficients < 7 || !x.Has(4, 4 * coefficients)) {
    return Status::Error("bad MS ADPCM coefficient table");
  }
  for (size_t i = 0; i < 7; ++i) {
    if (x.I16(4 + 4 * i) != kMsCoefficients[i][0] || x.I16(6 + 4 * i) != kMsCoefficients[i][1]) {
      return Status::Error("bad MS ADPCM coefficient table");
    }
  }
  const uint32_t header = kMsHeaderBytes * f.channels;
  // Two samples per channel come from the header, and each byte after it holds two 4-bit samples:
  // mono with block_align 256 gives (256 - 7) * 2 / 1 + 2 = 500; stereo with 512 gives (512 - 14)
  // * 2 / 2 + 2 = 500.
  if (f.block_align <= header || f.SamplesPerBlock() != (f.block_align - header) * 2 / f.channels + 2) {
    return Status::Error("bad MS ADPCM block layout");
  }
  return Status::Ok();
}

Status CheckImaAdpcm(const WaveFormat& f) {
  if (f.channels > 2) return Status::Error("IMA ADPCM has one or two channels");
  if (f.bits_per_sample != 4) return Status::Error("IMA ADPCM has 4-bit samples");
  // One sample per channel comes from the header: mono with block_align 256 gives (256 - 4) * 2 /
  // 1 + 1 = 505.
  const uint32_t header = kImaHeaderBytes * f.channels;
  // Stereo samples after the header come in groups of four bytes per channel.
  if (f.extra.size() < 2 || f.block_align <= header || (f.channels == 2 && (f.block_align - header) % 8 != 0) ||
      f.SamplesPerBlock() != (f.block_align - header) * 2 / f.channels + 1) {
    return Status::Error("bad IMA ADPCM block layout");
  }
  return Status::Ok();
}

}  // namespace

Status CheckFormatFields(const WaveFormat& f) {
  if (f.tag == 0) return Status::Error("unknown sound format");
  // A nonzero channel count matters later, because the ADPCM checks divide by it.
  if (f.channels == 0 || f.channels > kMaxChannels) return Status::Error("bad channel count");
  if (f.samples_per_sec == 0 || f.samples_per_sec > kMaxRate) return Status::Error("bad sample rate");
  if (f.block_align == 0) return Status::Error("bad block alignment");
  // An extensible format whose sub-format is neither integer nor float lands in kCoded and is
  // refused just below.
  switch (f.Coding()) {
    case SampleCoding::kInteger: {
      const uint16_t bits = f.bits_per_sample;
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return Status::Error("unsupported PCM sample size");
      // Stereo 16-bit, for example, must have a block alignment of 2 * 16 / 8 = 4.
      if (f.block_align != f.channels * bits / 8) return Status::Error("bad PCM block alignment");
      if (f.tag == kFormatExtensible && talvo::ByteView(f.extra.data(), f.extra.size()).U16(0) > bits) {
        return Status::Error("more valid bits than the sample holds");
      }
      return Status::Ok();
    }
    case SampleCoding::kFloat:
      if (f.bits_per_sample != 32 && f.bits_per_sample != 64) return Status::Error("unsupported float sample size");
      if (f.block_align != f.channels * f.bits_per_sample / 8) return Status::Error("bad float block alignment");
      return Status::Ok();
    case SampleCoding::kCoded:
      break;
  }
  if (f.tag == kFormatExtensible) return Status::Error("unsupported sub-format");
  if (f.avg_bytes_per_sec == 0) return Status::Error("bad byte rate");
  switch (f.tag) {
    case kFormatGsm610:
      // GSM 6.10 is accepted only as mono, 65-byte blocks of 320 samples.
      if (f.channels != 1 || f.block_align != 65 || f.SamplesPerBlock() != 320) {
        return Status::Error("bad GSM 6.10 block layout");
      }
      return Status::Ok();
    case kFormatMsAdpcm:
      return CheckMsAdpcm(f);
    case kFormatImaAdpcm:
      return CheckImaAdpcm(f);
    case kFormatAlaw:
    case kFormatMulaw:
      // One byte per sample and channel, so a block is one byte per channel.
      if (f.bits_per_sample != 8 || f.block_align != f.channels) return Status::Error("bad G.711 block layout");
      return Status::Ok();
    default:
      // Any other coded tag passes with the shared checks alone.
      return Status::Ok();
  }
}

size_t SilenceDamagedBlocks(const WaveFormat& f, uint8_t* data, size_t size) {
  // Other tags, and a zero block alignment that would keep the loop from advancing, replace
  // nothing.
  if ((f.tag != kFormatMsAdpcm && f.tag != kFormatImaAdpcm) || f.block_align == 0) return 0;
  const size_t ba = f.block_align, ch = f.channels;
  size_t replaced = 0;
  // Only whole blocks are looked at; a trailing partial block stays as it is.
  for (size_t at = 0; at + ba <= size; at += ba) {
    uint8_t* b = data + at;
    bool damaged = false;
    for (size_t c = 0; c < ch; ++c) {
      // MS ADPCM has one predictor byte per channel at the start; IMA ADPCM keeps the step number
      // at byte 2 of each channel's 4-byte header.
      damaged |= f.tag == kFormatMsAdpcm ? b[c] > kMsMaxPredictor : b[c * kImaHeaderBytes + 2] > kImaMaxStep;
    }
    if (!damaged) continue;
    // All zeros decode to silence in both codecs; MS ADPCM's step size starts at its least, 16.
    std::memset(b, 0, ba);
    if (f.tag == kFormatMsAdpcm) {
      // Each channel's delta field sits at ch + 2 * c, right after the ch predictor bytes.
      for (size_t c = 0; c < ch; ++c) b[ch + 2 * c] = 16;
    }
    ++replaced;
  }
  return replaced;
}

bool DecodeAdpcmBlock(const WaveFormat& f, const uint8_t* block, std::vector<int16_t>* out) {
  const size_t ch = f.channels, spb = f.SamplesPerBlock();
  talvo::ByteView v(block, f.block_align);
  // The output is zero-filled up front, so a refused block leaves only zeros.
  out->assign(spb * ch, 0);
  if (f.tag == kFormatMsAdpcm) {
    if (spb < 2) return false;
    struct State {
      int64_t c1, c2, delta, s1, s2;
    } st[2];
    for (size_t c = 0; c < ch; ++c) {
      const uint8_t p = block[c];
      if (p > kMsMaxPredictor) return false;
      // The header holds the predictors (ch bytes), then each channel's delta, first sample and
      // second sample as 16-bit fields in channel order; the second sample is the older one and is
      // output first.
      st[c] = {kMsCoefficients[p][0], kMsCoefficients[p][1], v.I16(ch + 2 * c), v.I16(3 * ch + 2 * c),
               v.I16(5 * ch + 2 * c)};
      (*out)[c] = static_cast<int16_t>(st[c].s2);
      (*out)[ch + c] = static_cast<int16_t>(st[c].s1);
    }
    // The nibbles, high one first, channels alternating.
    const uint8_t* p = block + kMsHeaderBytes * ch;
    // Nibble k belongs to channel k % ch, so in stereo the high nibbles go to channel 0 and the
    // low ones to channel 1.
    for (size_t k = 0; k < (spb - 2) * ch; ++k) {
      const int n = k % 2 == 0 ? p[k / 2] >> 4 : p[k / 2] & 0x0F;
      State& s = st[k % ch];
      // Nibbles 8 to 15 are taken as -8 to -1: nibble 9 adds -7 times the delta.
      const int64_t predicted = (s.s1 * s.c1 + s.s2 * s.c2) / 256 + (n >= 8 ? n - 16 : n) * s.delta;
      const int16_t sample = Clamp16(predicted);
      // The new delta is scaled by the table entry over 256: a delta of 16 with nibble 0 gives 230
      // * 16 / 256 = 14, raised to 16.
      s.delta = std::clamp<int64_t>(kMsAdaptation[n] * s.delta / 256, 16, 1 << 24);
      s.s2 = s.s1;
      s.s1 = sample;
      (*out)[2 * ch + k] = sample;
    }
    return true;
  }
  if (f.tag == kFormatImaAdpcm) {
    if (spb < 1) return false;
    for (size_t c = 0; c < ch; ++c) {
      // Each channel's 4-byte header starts with its 16-bit first sample; the step number follows
      // at byte 2.
      int64_t predicted = v.I16(c * kImaHeaderBytes);
      int step = block[c * kImaHeaderBytes + 2];
      if (step > kImaMaxStep) return false;
      (*out)[c] = static_cast<int16_t>(predicted);
      // Per channel, groups of four bytes (eight samples, low nibble first) in turn.
      for (size_t j = 0; j + 1 < spb; ++j) {
        // Sample j of channel c sits in group j / 8 (4 * ch bytes), in that channel's 4 bytes at c
        // * 4, byte (j % 8) / 2: in stereo, j = 9 and c = 1 give 8 + 8 + 4 + 0 = byte 20, high
        // nibble.
        const uint8_t byte = block[kImaHeaderBytes * ch + (j / 8) * 4 * ch + c * 4 + (j % 8) / 2];
        const int n = j % 2 == 0 ? byte & 0x0F : byte >> 4;
        const int s = kImaSteps[step];
        // The difference is the step over 8, plus the step, half and quarter for bits 2, 1 and 0:
        // step 7 and nibble 5 give 0 + 7 + 1 = 8, added since bit 3 is clear.
        int64_t diff = s >> 3;
        if (n & 4) diff += s;
        if (n & 2) diff += s >> 1;
        if (n & 1) diff += s >> 2;
        predicted = Clamp16(n & 8 ? predicted - diff : predicted + diff);
        // Nibble 4 moves the step number up by 2, nibbles 0 to 3 down by 1; the clamp keeps it
        // within 0..88.
        step = std::clamp(step + kImaIndexShift[n], 0, kImaMaxStep);
        (*out)[(j + 1) * ch + c] = static_cast<int16_t>(predicted);
      }
    }
    return true;
  }
  // Any other tag is refused, leaving the zero-filled output.
  return false;
}

}  // namespace sndserv
