// Exports generated models of the full size (20,000 diagrams, 100,000 names, 500,000
// occurrences) and of half that size as HTML sites, and prints the export time beside the time
// to copy the same output bytes (the site folder copied file by file), as a ratio. Halving the
// model should roughly halve the time: no step may be quadratic in the model's size.
//   dodozed_html_bench [--scale S] [--dir DIR]   (S multiplies the model size; default 1)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "captures.h"
#include "common/cli.h"
#include "common/clock.h"
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "dodozed/core/capture.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/replay.h"
#include "dodozed/core/type_texts.h"
#include "dodozed/html/host_pages.h"
#include "dodozed/html/html_export.h"
#include "dodozed/html/model_snapshot.h"

namespace {

// The bench's own folder, emptied before and after a run (links inside are removed as links).
void RemoveTree(const std::string& dir) {
  // The error_code overload reports failures instead of throwing; they are ignored, so a folder
  // that does not exist yet is no error.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

const talvo::cli::Usage kUsage = {
    "dodozed_html_bench", "usage: dodozed_html_bench [--scale S] [--dir DIR]\n",
    "Exports generated models of the full size (20,000 diagrams, 100,000 names, 500,000\n"
    "occurrences) and of half that size as HTML sites, and prints the export time beside the\n"
    "time to copy the same output bytes, as a ratio, and the full size's time over the half's.\n"
    "\n"
    "  --scale S   multiplies the model's size (default 1)\n"
    "  --dir DIR   the folder to work in, emptied before and removed after each model\n"
    "              (default /tmp/dodozed_html_bench.PID)\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Sums the sizes of all files under dir, recursing into subfolders, and adds their number to
// *files, which the caller must zero first; a folder that cannot be listed adds nothing.
uint64_t FolderBytes(talvo::FileSystem& fs, const std::string& dir, int* files) {
  std::vector<talvo::DirEntry> entries;
  uint64_t n = 0;
  if (!fs.List(dir, &entries).ok()) return 0;
  for (const auto& e : entries) {
    if (e.is_dir) {
      n += FolderBytes(fs, dir + "/" + e.name, files);
    } else {
      n += e.size;
      ++*files;
    }
  }
  return n;
}

// Answers each message box during replay with the default answer for its style and counts it, so
// replay never waits for input.
class CountingBox : public talvo::MessageBoxPort {
 public:
  int Show(std::string_view, std::string_view, unsigned style) override {
    ++shown;
    return talvo::DefaultAnswer(style);
  }
  int shown = 0;
};

// Export and copy times in seconds, plus the bytes and files of the exported site.
struct Result {
  double export_s = 0, copy_s = 0;
  uint64_t bytes = 0;
  int files = 0;
};

// Generates and replays a capture of the given size, writes the host's HTML pages into dir/host
// and points the model header at them, then times the export into dir/site and the copy of that
// site into dir/copy. Any failure ends the process with exit code 1.
Result Measure(const capgen::SyntheticSize& size, const std::string& dir, const std::string& program_dir) {
  auto fs = talvo::NewSystemFileSystem();
  std::string capture = capgen::SyntheticCapture(size);
  std::vector<dodozed::CaptureMessage> messages;
  if (!dodozed::ParseCapture(capture, &messages).ok()) std::exit(1);
  dodozed::TDataModule1 data;
  CountingBox box;
  dodozed::MainForm form(data, box);
  dodozed::ReplayMessages(form, messages);

  const std::string host = dir + "/host", site = dir + "/site", copy = dir + "/copy";
  RemoveTree(dir);
  fs->MakeDirs(dir);
  talvo::html::ProgramTypeTexts types;
  {
    // The host pages come from a snapshot of their own, released at the end of this block before
    // the timing starts.
    talvo::html::SiteModel m = talvo::html::SnapshotModel(data.ModelData, &data.PresentationData, data.DataDictionary);
    talvo::html::HostPageOptions o;
    o.pictures = false;
    if (!talvo::html::WriteHostHtmlFolder(*fs, m, types, host, o).ok()) std::exit(1);
  }
  // The export takes the host's HTML folder from the model header, so the header is set only after
  // that folder has been written.
  data.ModelData.SetHtmlFolder(host);

  Result r;
  talvo::html::RecursiveCopier copier(*fs);
  // The timed span includes taking the snapshot and destroying the exporter and the model, since
  // both live inside the block.
  auto t0 = std::chrono::steady_clock::now();
  {
    talvo::html::SiteModel m = talvo::html::SnapshotModel(data.ModelData, &data.PresentationData, data.DataDictionary);
    talvo::html::SiteExporter e(m, types, *fs, copier, talvo::SystemClock(), {}, program_dir);
    talvo::html::ExportResult res = e.ExportSite(site, "Model bench", dir + "/refs.txt");
    if (!res.status.ok()) {
      std::fprintf(stderr, "export failed: %s\n", res.status.message().c_str());
      std::exit(1);
    }
  }
  auto t1 = std::chrono::steady_clock::now();
  r.export_s = Seconds(t1 - t0);
  // Counted outside both timed spans, so listing the site adds neither to the export time nor to
  // the copy time.
  r.bytes = FolderBytes(*fs, site, &r.files);
  auto t2 = std::chrono::steady_clock::now();
  // Copying the site's files by the pattern *.* gives the reference time that the export is
  // compared with.
  if (!copier.CopyFiles(site + "/*.*", copy).ok()) std::exit(1);
  auto t3 = std::chrono::steady_clock::now();
  r.copy_s = Seconds(t3 - t2);
  RemoveTree(dir);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  double scale = 1;
  // Holds the process id, so that runs in parallel work in different folders.
  std::string dir = "/tmp/dodozed_html_bench." + std::to_string(getpid());
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  // The folder of the running executable, found through /proc/self/exe, or the current folder when
  // that link cannot be read; it is passed to the exporter as its program folder.
  std::string program_dir = n > 0 ? std::string(exe, n).substr(0, std::string(exe, n).rfind('/')) : ".";
  // Standard options such as help are answered before the pairs are parsed; a non-negative code
  // means the program stops with that code.
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  // Options come as pairs of name and value, so i steps by 2.
  for (int i = 1; i < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt != "--scale" && opt != "--dir") return talvo::cli::UnexpectedArgument(kUsage, opt);
    if (i + 1 >= argc) return Usage(opt + " needs a value");
    if (opt == "--dir") {
      dir = argv[i + 1];
      continue;
    }
    char* end = nullptr;
    scale = std::strtod(argv[i + 1], &end);
    // Rejects an empty value, trailing text (0.5x stops at x) and any scale not above 0 or above
    // 100; NaN fails the range test as well.
    if (!*argv[i + 1] || *end || !(scale > 0 && scale <= 100)) return Usage("not a scale: " + std::string(argv[i + 1]));
  }
  // Loaded once, before any model is measured.
  dodozed::LoadTypeTexts();
  std::printf("%-9s %9s %9s %8s %7s %10s %9s %9s %7s\n", "model", "diagrams", "names", "occurr.", "files", "bytes",
              "export s", "copy s", "ratio");
  double prev = 0;
  // Half size first, so prev holds the half model's time when the full size is measured.
  for (double f : {0.5, 1.0}) {
    capgen::SyntheticSize size;
    // At scale 1 the half model has 50,000 names, 250,000 occurrences and 10,000 diagrams.
    size.names = static_cast<int32_t>(100000 * scale * f);
    size.defrefs = static_cast<int32_t>(500000 * scale * f);
    size.diagrams = static_cast<int32_t>(20000 * scale * f);
    // Small scales are raised to at least 2 diagrams and 2 names: scale 0.0001 gives 1 diagram at
    // half size, which becomes 2.
    if (size.diagrams < 2) size.diagrams = 2;
    if (size.names < 2) size.names = 2;
    Result r = Measure(size, dir, program_dir);
    // The ratio is printed as 0 when the copy took no measurable time, so nothing is divided by
    // zero.
    std::printf("%-9s %9d %9d %8d %7d %10llu %9.3f %9.3f %7.2f\n", f == 1.0 ? "full" : "half", size.diagrams,
                size.names, size.defrefs, r.files, static_cast<unsigned long long>(r.bytes), r.export_s, r.copy_s,
                r.copy_s > 0 ? r.export_s / r.copy_s : 0.0);
    if (f == 1.0 && prev > 0) std::printf("full/half export time: %.2f (about 2 when linear)\n", r.export_s / prev);
    prev = r.export_s;
  }
  return 0;
}
