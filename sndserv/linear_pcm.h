// Linear sound formats that the playback device is not given directly (24- and 32-bit
// integers, floating point, and WAVE_FORMAT_EXTENSIBLE's description of any of them) are
// played as 16-bit PCM: this converter rounds every sample to 16 bits.
#pragma once

#include <string>

#include "sndserv/ports.h"

namespace sndserv {

/// True when the device plays `f` as it is (8- or 16-bit integer PCM with the plain tag).
bool PlaysDirectly(const WaveFormat& f);

class LinearToPcm16 : public Converter {
 public:
  /// `from` is a linear format (integer or float samples) that the reader accepted.
  explicit LinearToPcm16(const WaveFormat& from) : from_(from) {}
  /// The 16-bit PCM format it produces: same rate and channels.
  WaveFormat Target() const { return PcmFormat(from_.samples_per_sec, from_.channels, 16); }

  Status Convert(const uint8_t* data, size_t size, bool end, std::string* out) override;

 private:
  WaveFormat from_;
  std::string partial_;  // bytes of an incomplete sample
};

}  // namespace sndserv
