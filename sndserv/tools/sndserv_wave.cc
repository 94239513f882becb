// sndserv-wave: makes and inspects WAVE files with the server's own writer and reader.
//   sndserv-wave tone OUT --rate HZ --ms N --freq HZ   16-bit mono PCM sine tone
//   sndserv-wave gsm OUT --blocks N                     GSM 6.10 file of N silent blocks
//   sndserv-wave info FILE                              format, data size and length, or why not
//   sndserv-wave craft KIND OUT                         a file of the test set (`craft list` names them)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/bytes.h"
#include "sndserv/ports.h"
#include "sndserv/tools/wave_craft.h"
#include "sndserv/wave_file.h"

namespace {

using namespace sndserv;

int Usage() {
  std::fprintf(stderr,
               "usage: sndserv-wave tone OUT --rate HZ --ms N --freq HZ\n"
               "       sndserv-wave gsm OUT --blocks N\n"
               "       sndserv-wave info FILE\n"
               "       sndserv-wave craft KIND|list [OUT]\n");
  return 2;
}

long Option(int argc, char** argv, const char* name, long def) {
  for (int i = 3; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return std::strtol(argv[i + 1], nullptr, 10);
  }
  return def;
}

int WriteFile(const std::string& path, const WaveFormat& f, const std::string& data) {
  auto files = NewSystemSoundFiles();
  std::unique_ptr<SoundFile> file;
  WaveWriter w;
  Status s = files->Create(path, &file);
  if (s.ok()) s = w.Begin(file.get(), f);
  if (s.ok()) s = w.Append(data.data(), data.size());
  if (s.ok()) s = w.Finish();
  if (!s.ok()) {
    std::fprintf(stderr, "sndserv-wave: %s: %s\n", path.c_str(), s.message().c_str());
    return 1;
  }
  return 0;
}

// A block of zero bytes: sox decodes it like any other block.
std::string SilentGsmBlock() { return std::string(65, '\0'); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string cmd = argv[1], path = argv[2];
  if (cmd == "craft") {
    if (path == "list") {
      for (const CraftedKind& k : kCraftedKinds) std::printf("%-22s %s\n", k.name, k.what);
      return 0;
    }
    const std::string bytes = CraftedFile(path);
    if (bytes.empty() || argc < 4) return Usage();
    std::FILE* f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "sndserv-wave: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  if (cmd == "tone") {
    const long rate = Option(argc, argv, "--rate", 22050), ms = Option(argc, argv, "--ms", 1000);
    const long freq = Option(argc, argv, "--freq", 440);
    if (rate <= 0 || rate > 192000 || ms < 0 || ms > 600000 || freq <= 0) return Usage();
    const WaveFormat f = PcmFormat(static_cast<uint32_t>(rate));
    const long samples = rate * ms / 1000;
    std::string data;
    for (long i = 0; i < samples; ++i) {
      double v = 12000.0 * std::sin(2 * M_PI * static_cast<double>(freq) * static_cast<double>(i) / rate);
      talvo::PutU16(&data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
    }
    return WriteFile(path, f, data);
  }
  if (cmd == "gsm") {
    const long blocks = Option(argc, argv, "--blocks", 10);
    if (blocks < 0 || blocks > 1000000) return Usage();
    std::string data;
    for (long i = 0; i < blocks; ++i) data += SilentGsmBlock();
    return WriteFile(path, DefaultRecordingFormat(), data);
  }
  if (cmd == "info") {
    auto files = NewSystemSoundFiles();
    std::unique_ptr<SoundFile> file;
    WaveInfo info;
    Status s = files->OpenRead(path, &file);
    if (s.ok()) s = ReadWaveHeader(*file, &info);
    if (!s.ok()) {
      std::printf("refused: %s\n", s.message().c_str());
      return 1;
    }
    std::printf("format: %s\ndata: %llu bytes\nduration_ms: %llu\n", Describe(info.format).c_str(),
                static_cast<unsigned long long>(info.data_size), static_cast<unsigned long long>(info.DurationMs()));
    return 0;
  }
  return Usage();
}
