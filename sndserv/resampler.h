// Sample rate conversion of 16-bit PCM with a band-limited (windowed-sinc) interpolator.
// Going down, what lies above the new Nyquist frequency is filtered out before it can fold back
// as an alias (a 7 kHz tone recorded at 11025 Hz came out at 4 kHz, at full level, through the
// system's rate converter); going up, the same filter sits at the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sndserv/ports.h"

namespace sndserv {

class Resampler : public Converter {
 public:
  /// Interleaved 16-bit samples of `channels` channels from `from_rate` to `to_rate`.
  Resampler(uint32_t from_rate, uint32_t to_rate, uint16_t channels);

  /// Takes any number of bytes (a sample may be split between calls). Output lags the input by
  /// half the filter's length; `end` gives out the rest, as if silence followed.
  Status Convert(const uint8_t* data, size_t size, bool end, std::string* out) override;

 private:
  // The filter's response at `x` input samples from the point being computed.
  float Kernel(double x) const;
  void Produce(bool end, std::string* out);

  uint64_t from_, to_;
  size_t channels_;
  double cutoff_;     // cycles per input sample
  double half_width_; // of the filter, in input samples
  int64_t reach_;     // input frames on each side that the filter takes
  std::vector<float> table_;  // the window-shaped sinc from 0 to its last zero crossing
  // Where the output frames fall at few places between two input frames (every ratio of the
  // usual rates), the filter's taps for each place: 2 * reach_ + 1 per place.
  std::vector<float> phases_;

  std::string partial_;         // bytes of an incomplete sample frame
  std::vector<float> history_;  // input frames from frame base_ on, channels interleaved
  uint64_t base_ = 0;
  uint64_t received_ = 0;       // input frames so far
  uint64_t produced_ = 0;       // output frames so far
};

}  // namespace sndserv
