// Building a conversion from what the devices offer. Rate changes of 16-bit PCM are ours (a
// band-limited resampler); the system's codecs do the rest: directly, or through PCM at the
// target's rate when they convert the rate and the encoding only separately.
#pragma once

#include <memory>

#include "sndserv/ports.h"

namespace sndserv {

/// A conversion from `from` to `to`, or null when the system can produce `to` neither
/// directly nor through PCM at the target's rate.
std::unique_ptr<Converter> OpenConversion(AudioDevices& devices, const WaveFormat& from, const WaveFormat& to);

/// How a file in `format` (one that the WAVE reader accepted) is played: `*decoder` is null
/// when the device plays it as it is, else it turns the file's data into `*pcm`. A coded
/// format goes to the system's codec only after every block header is checked (a damaged
/// block is played as silence). False when the system cannot decode the format.
bool OpenPlayback(AudioDevices& devices, const WaveFormat& format, std::unique_ptr<Converter>* decoder,
                  WaveFormat* pcm);

}  // namespace sndserv
