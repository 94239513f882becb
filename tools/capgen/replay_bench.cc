// Replays generated captures of the full model size (100,000 names, 500,000 occurrences,
// 20,000 diagrams) and of twice that size, and prints the replay time beside the time to read
// the capture file. Replaying should stay a small multiple of reading, and doubling the model
// should roughly double the time.
//   dodozed_replay_bench [--scale S]   (S multiplies the model size; default 1)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "captures.h"
#include "common/cli.h"
#include "common/filesystem.h"
#include "dodozed/core/capture.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/replay.h"
#include "dodozed/core/type_texts.h"

namespace {

const talvo::cli::Usage kUsage = {
    "dodozed_replay_bench", "usage: dodozed_replay_bench [--scale S]\n",
    "Replays generated captures of the full model size (100,000 names, 500,000 occurrences,\n"
    "20,000 diagrams) and of twice that size, and prints the replay time beside the time to read\n"
    "the capture file, and how both grow with the model.\n"
    "\n"
    "  --scale S   multiplies the model's size (default 1)\n"};

// Converts a clock duration to fractional seconds.
double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Holds the best read and replay times over the runs, plus the capture's size in bytes.
struct Result {
  double read = 0;
  double replay = 0;
  size_t bytes = 0;
};

// Writes the capture to path first, so each timed run includes reading and parsing the file, not
// just replaying it.
Result Measure(const capgen::SyntheticSize& size, const std::string& path) {
  auto fs = talvo::NewSystemFileSystem();
  std::string capture = capgen::SyntheticCapture(size);
  Result r;
  r.bytes = capture.size();
  if (!fs->Write(path, capture).ok()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  // The generated text is not used again; each run reads the capture back from the file.
  capture.clear();
  // The huge starting value makes the first run's times become the minimum.
  r.read = r.replay = 1e30;
  // Three runs are made and the minimum of each phase is kept, which damps one-off delays.
  for (int run = 0; run < 3; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    std::string bytes;
    std::vector<dodozed::CaptureMessage> messages;
    // The read time covers both the file read and the parse into messages.
    if (!fs->Read(path, &bytes).ok() || !dodozed::ParseCapture(bytes, &messages).ok()) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      std::exit(1);
    }
    auto t1 = std::chrono::steady_clock::now();
    {
      dodozed::TDataModule1 data;
      talvo::StderrMessageBox box;
      dodozed::MainForm form(data, box);
      dodozed::ReplayMessages(form, messages);
      // A replay that kept fewer names or diagrams than requested ends the benchmark instead of
      // reporting its time.
      if (data.DataDictionary.NameCount() != size.names || data.ModelData.Count() != size.diagrams) {
        std::fprintf(stderr, "replay lost data\n");
        std::exit(1);
      }
    }
    auto t2 = std::chrono::steady_clock::now();
    r.read = std::min(r.read, Seconds(t1 - t0));
    r.replay = std::min(r.replay, Seconds(t2 - t1));
  }
  // The result of the removal is not checked.
  fs->Remove(path);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  double scale = 1;
  // Only "--scale S" is accepted; strtod takes forms like "1.5" or "2e0", the range is (0, 100],
  // and NaN fails because both comparisons are false.
  if (argc == 3 && std::strcmp(argv[1], "--scale") == 0) {
    char* end = nullptr;
    scale = std::strtod(argv[2], &end);
    if (!*argv[2] || *end || !(scale > 0 && scale <= 100))
      return talvo::cli::UsageError(kUsage, std::string("not a scale: ") + argv[2]);
  } else if (argc != 1) {
    const std::string first = argv[1];
    if (first != "--scale") return talvo::cli::UnexpectedArgument(kUsage, first);
    if (argc == 2) return talvo::cli::UsageError(kUsage, "--scale needs a value");
    return talvo::cli::UnexpectedArgument(kUsage, argv[3]);
  }
  dodozed::LoadTypeTexts();
  const char* tmp = std::getenv("TMPDIR");
  // The process id in the name keeps concurrent runs from sharing one file, and an empty TMPDIR
  // falls back to /tmp.
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/dodozed_bench_" + std::to_string(getpid()) +
                     ".capture";
  Result results[2];
  for (int k = 0; k < 2; ++k) {
    // The first model uses scale and the second twice that; with scale 1.5 the sizes are
    // 150000/750000/30000, then 300000/1500000/60000.
    double f = scale * (k + 1);
    capgen::SyntheticSize size;
    // The cast truncates; even at scale 100 doubled, 100,000,000 occurrences still fit in int32_t.
    size.names = static_cast<int32_t>(100000 * f);
    size.defrefs = static_cast<int32_t>(500000 * f);
    size.diagrams = static_cast<int32_t>(20000 * f);
    results[k] = Measure(size, path);
    std::printf("model x%-5g names=%d defrefs=%d diagrams=%d bytes=%zu  read=%.3f s  replay=%.3f s  "
                "replay/read=%.2f\n",
                f, size.names, size.defrefs, size.diagrams, results[k].bytes, results[k].read, results[k].replay,
                results[k].replay / results[k].read);
  }
  // Ratios near 2 mean that time grows in proportion to the model's size.
  std::printf("doubling the model: replay time x%.2f, read time x%.2f\n", results[1].replay / results[0].replay,
              results[1].read / results[0].read);
  return 0;
}
