// Building a conversion from what the devices offer: directly, or in two steps through PCM
// at the target's rate when the system converts the rate and the encoding only separately.
#pragma once

#include <memory>

#include "sndserv/ports.h"

namespace sndserv {

/// A conversion from `from` to `to`, or null when the system can produce `to` neither
/// directly nor through PCM at the target's rate.
std::unique_ptr<Converter> OpenConversion(AudioDevices& devices, const WaveFormat& from, const WaveFormat& to);

}  // namespace sndserv
