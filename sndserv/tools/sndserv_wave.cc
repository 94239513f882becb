// sndserv-wave: makes and inspects WAVE files with the server's own writer and reader.
//   sndserv-wave tone OUT --rate HZ --ms N --freq HZ   16-bit mono PCM sine tone
//   sndserv-wave gsm OUT --blocks N                     GSM 6.10 file of N silent blocks
//   sndserv-wave info FILE                              format, data size and length, or why not
//   sndserv-wave craft KIND OUT                         a file of the test set (`craft list` names them)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "common/bytes.h"
#include "common/cli.h"
#include "sndserv/ports.h"
#include "sndserv/tools/wave_craft.h"
#include "sndserv/wave_file.h"

namespace {

using namespace sndserv;

const talvo::cli::Usage kUsage = {
    "sndserv-wave",
    "usage: sndserv-wave tone OUT --rate HZ --ms N --freq HZ\n"
    "       sndserv-wave gsm OUT --blocks N\n"
    "       sndserv-wave info FILE\n"
    "       sndserv-wave craft KIND|list [OUT]\n",
    "Makes and inspects WAVE files with the sound server's own writer and reader.\n"
    "\n"
    "  tone OUT     a 16-bit mono PCM sine tone: --rate HZ (default 22050), --ms N (default\n"
    "               1000), --freq HZ (default 440)\n"
    "  gsm OUT      a GSM 6.10 file of --blocks N silent blocks (default 10)\n"
    "  info FILE    the format, data size and length of a file, or why the reader refuses it\n"
    "               (exit code 1)\n"
    "  craft KIND OUT   a file of the test set; craft list names the kinds\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

// The options after OUT, NAME VALUE each, of those the command takes (with their defaults).
// Returns -1, or the exit code of a wrong one (any other option, a value that is no number).
int Options(int argc, char** argv, std::map<std::string, long>* values) {
  for (int i = 3; i < argc; i += 2) {
    auto it = values->find(argv[i]);
    if (it == values->end()) return talvo::cli::UnexpectedArgument(kUsage, argv[i]);
    if (i + 1 >= argc) return Usage(it->first + " needs a value");
    char* end = nullptr;
    it->second = std::strtol(argv[i + 1], &end, 10);
    if (!*argv[i + 1] || *end) return Usage("not a number: " + it->first + " " + argv[i + 1]);
  }
  return -1;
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
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc < 2) return Usage();
  const std::string cmd = argv[1];
  if (cmd != "tone" && cmd != "gsm" && cmd != "info" && cmd != "craft")
    return talvo::cli::UnexpectedArgument(kUsage, cmd);
  if (argc < 3 || argv[2][0] == '-') return Usage(cmd + ": a file first");
  const std::string path = argv[2];
  if (cmd == "craft") {
    if (path == "list") {
      if (argc != 3) return Usage("craft list takes nothing more");
      for (const CraftedKind& k : kCraftedKinds) std::printf("%-22s %s\n", k.name, k.what);
      return 0;
    }
    const std::string bytes = CraftedFile(path);
    if (bytes.empty()) return Usage("no such kind: " + path + " (craft list names them)");
    if (argc != 4) return Usage("craft KIND takes one output file");
    std::FILE* f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "sndserv-wave: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  if (cmd == "tone") {
    std::map<std::string, long> o = {{"--rate", 22050}, {"--ms", 1000}, {"--freq", 440}};
    if (int rc = Options(argc, argv, &o); rc >= 0) return rc;
    const long rate = o["--rate"], ms = o["--ms"], freq = o["--freq"];
    if (rate <= 0 || rate > 192000 || ms < 0 || ms > 600000 || freq <= 0) return Usage("out of range");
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
    std::map<std::string, long> o = {{"--blocks", 10}};
    if (int rc = Options(argc, argv, &o); rc >= 0) return rc;
    const long blocks = o["--blocks"];
    if (blocks < 0 || blocks > 1000000) return Usage("out of range: --blocks");
    std::string data;
    for (long i = 0; i < blocks; ++i) data += SilentGsmBlock();
    return WriteFile(path, DefaultRecordingFormat(), data);
  }
  if (cmd == "info") {
    if (argc != 3) return Usage("info takes one file");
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
