// libFuzzer target: any bytes as a WAVE file. The reader either refuses them or describes data
// that lies inside the file; the playback pipeline's arithmetic on that description stays in
// range. What the reader accepts then goes where a codec would get it: every block of an
// ADPCM file, after the check of its header, decodes inside the block with a decoder that
// trusts the format's fields as the system's codecs do (dividing by the samples per block,
// indexing its tables with the block header), and the playback decoder of the format turns the
// data into as much 16-bit sound as the format says it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sndserv/codec_check.h"
#include "sndserv/conversion.h"
#include "sndserv/fakes.h"
#include "sndserv/wave_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sndserv;
  MemorySoundFiles files;
  files.files["f.wav"] = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<SoundFile> file;
  Check(files.OpenRead("f.wav", &file).ok());
  WaveInfo info;
  if (!ReadWaveHeader(*file, &info).ok()) return 0;
  const WaveFormat& f = info.format;
  Check(f.block_align != 0 && info.data_offset <= size && info.data_size <= size - info.data_offset);
  const uint64_t ms = info.DurationMs();
  Check(f.MsToBytes(ms) <= info.data_size);
  (void)f.BytesToSamples(info.data_size);
  const std::string sound(reinterpret_cast<const char*>(data) + info.data_offset, info.data_size);

  // The block codecs: what a codec computes from the fields, and each block decoded from a
  // buffer of exactly its size.
  const bool adpcm = f.tag == kFormatMsAdpcm || f.tag == kFormatImaAdpcm;
  if (adpcm || f.tag == kFormatGsm610) Check(f.SamplesPerBlock() > 0);
  if (adpcm) {
    for (size_t at = 0; at + f.block_align <= sound.size(); at += f.block_align) {
      std::vector<uint8_t> block(sound.begin() + static_cast<std::ptrdiff_t>(at),
                                 sound.begin() + static_cast<std::ptrdiff_t>(at + f.block_align));
      SilenceDamagedBlocks(f, block.data(), block.size());
      std::vector<int16_t> samples;
      Check(DecodeAdpcmBlock(f, block.data(), &samples));
      Check(samples.size() == static_cast<size_t>(f.SamplesPerBlock()) * f.channels);
    }
  }

  // The playback decoder (the test devices decode the ADPCMs with the same decoder, and fail
  // on a header out of range as a codec would).
  FakeDevices devices;
  std::unique_ptr<Converter> decoder;
  WaveFormat pcm;
  if (OpenPlayback(devices, f, &decoder, &pcm) && decoder) {
    std::string out;
    Check(decoder->Convert(reinterpret_cast<const uint8_t*>(sound.data()), sound.size(), true, &out).ok());
    if (f.is_linear() || adpcm) Check(out.size() == f.BytesToSamples(sound.size()) * pcm.block_align);
  }
  return 0;
}
