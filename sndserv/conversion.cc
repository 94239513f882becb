/*
 * Builds the converters that turn sound in one WaveFormat into another, mostly for playback.
 * OpenConversion picks a route. Equal formats get a pass-through. A 16-bit PCM rate change is
 * resampled here first and the rest is built by recursion. Anything else uses a device converter,
 * either directly or through 16-bit PCM at the target's rate and channels. OpenPlayback decides
 * whether a file needs a decoder at all, and wraps a device codec in CheckedDecoder so the codec
 * only ever sees whole, checked blocks. Converters are fed in pieces, and `end` marks the last
 * piece.
 */
#include "sndserv/conversion.h"

#include <string>
#include <utility>

#include "sndserv/codec_check.h"
#include "sndserv/linear_pcm.h"
#include "sndserv/resampler.h"

namespace sndserv {

namespace {

class PassThrough : public Converter {
 public:
  // Copies the piece unchanged; it keeps no state, so `end` does not matter.
  Status Convert(const uint8_t* data, size_t size, bool, std::string* out) override {
    if (size) out->append(reinterpret_cast<const char*>(data), size);
    return Status::Ok();
  }
};

class Chain : public Converter {
 public:
  Chain(std::unique_ptr<Converter> first, std::unique_ptr<Converter> second)
      : first_(std::move(first)), second_(std::move(second)) {}
  // mid_ is cleared first so that second_ gets only this call's output of first_, with the same
  // `end`. If first_ fails, second_ is not called.
  Status Convert(const uint8_t* data, size_t size, bool end, std::string* out) override {
    mid_.clear();
    Status s = first_->Convert(data, size, end, &mid_);
    if (!s.ok()) return s;
    return second_->Convert(reinterpret_cast<const uint8_t*>(mid_.data()), mid_.size(), end, out);
  }

 private:
  std::unique_ptr<Converter> first_, second_;
  std::string mid_;
};

// Hands the codec whole blocks whose headers it can decode.
class CheckedDecoder : public Converter {
 public:
  CheckedDecoder(std::unique_ptr<Converter> codec, const WaveFormat& format)
      : codec_(std::move(codec)), format_(format) {}
  Status Convert(const uint8_t* data, size_t size, bool end, std::string* out) override {
    if (size) held_.append(reinterpret_cast<const char*>(data), size);
    // Rounds down to whole blocks: with block_align 256 and 600 bytes held, whole is 512 and 88
    // bytes wait for the next call.
    const size_t whole = held_.size() / format_.block_align * format_.block_align;
    // Works in place on the held bytes and only over the whole blocks, before the codec reads
    // them.
    SilenceDamagedBlocks(format_, reinterpret_cast<uint8_t*>(held_.data()), whole);
    Status s = codec_->Convert(reinterpret_cast<const uint8_t*>(held_.data()), whole, end, out);
    // The consumed blocks are dropped whether or not the codec succeeded; on `end`, a trailing
    // partial block is discarded and never decoded.
    held_.erase(0, whole);
    if (end) held_.clear();
    return s;
  }

 private:
  std::unique_ptr<Converter> codec_;
  WaveFormat format_;
  std::string held_;
};

}  // namespace

std::unique_ptr<Converter> OpenConversion(AudioDevices& devices, const WaveFormat& from, const WaveFormat& to) {
  if (from == to) return std::make_unique<PassThrough>();
  // Example: 22050 Hz stereo to GSM at 11025 Hz gives a mid of 11025 Hz stereo 16-bit. The
  // recursive call then has equal rates, so it cannot come back to this branch.
  if (from.is_pcm() && from.bits_per_sample == 16 && from.samples_per_sec != to.samples_per_sec) {
    const WaveFormat mid = PcmFormat(to.samples_per_sec, from.channels, 16);
    auto rest = OpenConversion(devices, mid, to);
    if (!rest) return nullptr;
    auto resampler = std::make_unique<Resampler>(from.samples_per_sec, to.samples_per_sec, from.channels);
    // When mid equals `to`, `rest` is only a pass-through and is dropped.
    if (mid == to) return resampler;
    return std::make_unique<Chain>(std::move(resampler), std::move(rest));
  }
  if (auto direct = devices.OpenConverter(from, to)) return direct;
  // Only a PCM source with a non-PCM target tries the two-step route.
  if (!from.is_pcm() || to.is_pcm()) return nullptr;
  const WaveFormat mid = PcmFormat(to.samples_per_sec, to.channels, 16);
  // When `from` already is the intermediate format, the direct attempt above was the same
  // conversion.
  if (mid == from) return nullptr;
  auto first = devices.OpenConverter(from, mid);
  if (!first) return nullptr;
  auto second = devices.OpenConverter(mid, to);
  if (!second) return nullptr;
  return std::make_unique<Chain>(std::move(first), std::move(second));
}

bool OpenPlayback(AudioDevices& devices, const WaveFormat& format, std::unique_ptr<Converter>* decoder,
                  WaveFormat* pcm) {
  // Reset first, so that a false return leaves `*decoder` null.
  decoder->reset();
  if (PlaysDirectly(format)) {
    *pcm = format;
    return true;
  }
  if (format.is_linear()) {
    auto to16 = std::make_unique<LinearToPcm16>(format);
    *pcm = to16->Target();
    *decoder = std::move(to16);
    return true;
  }
  // The device chooses the PCM format; when it offers none, the format cannot be played.
  if (!devices.SuggestPcm(format, pcm)) return false;
  auto codec = OpenConversion(devices, format, *pcm);
  if (!codec) return false;
  *decoder = std::make_unique<CheckedDecoder>(std::move(codec), format);
  return true;
}

}  // namespace sndserv
