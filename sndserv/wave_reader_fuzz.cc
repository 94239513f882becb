// libFuzzer target: any bytes as a WAVE file. The reader either refuses them or describes data
// that lies inside the file; the playback pipeline's arithmetic on that description stays in
// range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "sndserv/fakes.h"
#include "sndserv/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sndserv;
  MemorySoundFiles files;
  files.files["f.wav"] = std::make_shared<std::string>(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<SoundFile> file;
  if (!files.OpenRead("f.wav", &file).ok()) std::abort();
  WaveInfo info;
  if (!ReadWaveHeader(*file, &info).ok()) return 0;
  if (info.format.block_align == 0 || info.data_offset > size || info.data_size > size - info.data_offset) {
    std::abort();
  }
  const uint64_t ms = info.DurationMs();
  if (info.format.MsToBytes(ms) > info.data_size) std::abort();
  (void)info.format.BytesToSamples(info.data_size);
  return 0;
}
