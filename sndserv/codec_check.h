// What the system's codecs are given is checked here first. A codec trusts the fields of a
// format and the header of every block: it divides by the samples per block, reads as many
// bytes as the samples per block imply, and indexes its tables with the predictor or step
// number in a block's header. A file from outside decides all of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/status.h"
#include "sndserv/wave_format.h"

namespace sndserv {

using talvo::Status;

/// Refuses, with a message, a format whose fields cannot describe sound or disagree with each
/// other: channels, rate and block alignment in range; linear formats with a sample size that
/// matches the block alignment; GSM 6.10 with its fixed block layout; MS ADPCM and IMA ADPCM
/// with 4-bit samples, mono or stereo, the samples per block that their block alignment holds,
/// and (MS ADPCM) the standard coefficient table; A-law and u-law with one byte per sample.
Status CheckFormatFields(const WaveFormat& f);

/// Replaces every block whose header a codec cannot decode (an MS ADPCM predictor or an IMA
/// ADPCM step number out of range) by a block of silence, in place. `size` holds whole blocks
/// of a format that CheckFormatFields accepts. Returns how many blocks were replaced.
size_t SilenceDamagedBlocks(const WaveFormat& f, uint8_t* data, size_t size);

/// Decodes one block of MS ADPCM or IMA ADPCM (block_align bytes at `block`) into 16-bit
/// samples, channels interleaved, trusting the format's fields as a codec does. False for
/// other formats and for a block header out of range.
bool DecodeAdpcmBlock(const WaveFormat& f, const uint8_t* block, std::vector<int16_t>* out);

}  // namespace sndserv
