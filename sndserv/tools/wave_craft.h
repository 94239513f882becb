// WAVE files made on demand for the tests, the fuzz seeds and the Wine test: formats as
// current recorders write them (WAVE_FORMAT_EXTENSIBLE, floating point, the ADPCMs) and files
// crafted to break a reader or a codec. Nothing of this is stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sndserv/wave_format.h"

namespace sndserv {

/// MS ADPCM as its codec describes it: 4-bit samples, the standard coefficients, the samples
/// per block that `block_align` holds.
WaveFormat MsAdpcmFormat(uint32_t rate, uint16_t channels, uint16_t block_align);
/// IMA ADPCM likewise.
WaveFormat ImaAdpcmFormat(uint32_t rate, uint16_t channels, uint16_t block_align);
/// WAVE_FORMAT_EXTENSIBLE around integer PCM (`sub` kFormatPcm) or floating point
/// (kFormatIeeeFloat) samples of `bits` bits.
WaveFormat ExtensibleFormat(uint16_t sub, uint32_t rate, uint16_t channels, uint16_t bits);

/// A whole WAVE file: "RIFF", "fmt " (the format's bytes), then `before_data` (other chunks,
/// given whole), then "data".
std::string WaveBytes(const WaveFormat& f, const std::string& data, const std::string& before_data = "");

/// `ms` milliseconds of a sine tone at `freq` Hz in the linear format `f`, at 40 % of full scale.
std::string ToneData(const WaveFormat& f, uint32_t ms, double freq);
/// `blocks` ADPCM blocks (MS or IMA) whose headers are valid and whose samples are noise.
std::string AdpcmBlocks(const WaveFormat& f, size_t blocks);

/// The names of the crafted files, with a line on what each one is.
struct CraftedKind {
  const char* name;
  const char* what;
};
extern const std::vector<CraftedKind> kCraftedKinds;
/// The file of that name; empty for an unknown name.
std::string CraftedFile(const std::string& name);

}  // namespace sndserv
