// clpetal-bench [--packages N] [--diagrams N] [--classes N] TEMPLATE
// Runs a generated package tree (by default 3000 packages of five records: 15,000 records and
// about 200,000 objects) through the export, into a temporary folder, and prints the run time
// beside the time to read its texts and write the output bytes, as a ratio.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clpetal/exporter.h"
#include "clpetal/generator.h"
#include "common/cli.h"

namespace {

const talvo::cli::Usage kUsage = {
    "clpetal-bench", "usage: clpetal-bench [--packages N] [--diagrams N] [--classes N] TEMPLATE\n",
    "Runs a generated package tree through the class diagram export, in a temporary folder, and\n"
    "prints the run time beside the time to read its texts and write the output bytes, as a\n"
    "ratio.\n"
    "\n"
    "  TEMPLATE       the template file (pwrite.dat)\n"
    "  --packages N   packages of the tree (default 3000)\n"
    "  --diagrams N   class diagrams of a package (default 3)\n"
    "  --classes N    classes of a class diagram (default 5)\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

// Reports the temporary folder as the module folder and makes a folder current with chdir, so the
// exporter finds the pwrite.dat copied there and writes bench.ptl beside it.
class Folder : public talvo::clpetal::WorkFolder {
 public:
  explicit Folder(std::string f) : folder_(std::move(f)) {}
  bool ModuleFolder(std::string* f) override {
    *f = folder_;
    return true;
  }
  bool SetCurrent(const std::string& f) override { return chdir(f.c_str()) == 0; }

 private:
  std::string folder_;
};

// The time from a to b as a double number of seconds; points 1500 ms apart give 1.5.
double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  talvo::clpetal::TreeShape shape;
  shape.packages = 3000;
  shape.children = 3;
  shape.diagrams = 3;
  shape.classes = 5;
  shape.output = "bench.ptl";
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  const char* template_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Picks the shape field that the option sets; for any other argument count stays null and the
    // argument is taken as the template path or refused.
    int* count = arg == "--packages" ? &shape.packages
                 : arg == "--diagrams" ? &shape.diagrams
                 : arg == "--classes"  ? &shape.classes
                                       : nullptr;
    if (count != nullptr) {
      if (i + 1 >= argc) return Usage(arg + " needs a value");
      char* end = nullptr;
      long v = std::strtol(argv[++i], &end, 10);
      // Refuses an empty value, text after the digits ("12x" leaves end on "x"), negatives and
      // counts above ten million, which also keeps the cast to int in range.
      if (!*argv[i] || *end || v < 0 || v > 10000000) return Usage("not a count: " + arg + " " + argv[i]);
      *count = static_cast<int>(v);
    } else if (arg.size() > 1 && arg[0] == '-') {
      // A lone "-" has size 1, so it is taken as the template path and not as an option.
      return talvo::cli::UnexpectedArgument(kUsage, arg);
    } else if (template_path != nullptr) {
      return Usage("one template only");
    } else {
      template_path = argv[i];
    }
  }
  if (template_path == nullptr) return Usage("no template given");
  auto files = talvo::NewSystemFileSystem();
  std::string tpl;
  if (!files->Read(template_path, &tpl).ok()) {
    std::fprintf(stderr, "clpetal-bench: cannot read %s\n", template_path);
    return 1;
  }
  // mkdtemp replaces the six X's in place, so the name must be a writable array; a null result
  // ends the run with status 1 before anything is written.
  char dir_template[] = "/tmp/clpetal-bench.XXXXXX";
  char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return 1;
  std::string folder = dir;
  files->Write(folder + "/pwrite.dat", tpl);

  talvo::clpetal::GeneratedTree tree = talvo::clpetal::GenerateTree(shape);
  std::printf("package tree: %d records, %d objects, %zu bytes of EIF text\n", tree.records,
              tree.objects, tree.text_bytes);

  talvo::StderrMessageBox boxes;
  Folder work(folder);
  talvo::clpetal::Exporter exporter(boxes, *files, work);
  auto t0 = std::chrono::steady_clock::now();
  // Only this loop is timed as the run; a null entry of the tree is passed on as a null pointer.
  for (const auto& call : tree.calls) exporter.Call(call ? call->c_str() : nullptr);
  auto t1 = std::chrono::steady_clock::now();

  std::string out;
  // The output is read back before t2, so this read is counted in neither time.
  files->Read(folder + "/bench.ptl", &out);
  // The floor: read every text once (find its end, copy it) and write the output bytes.
  auto t2 = std::chrono::steady_clock::now();
  size_t copied = 0;
  std::string buffer;
  // The floor pass reads each non-null text up to its first zero and copies it, then writes the
  // output bytes once more, giving a lower bound to compare the run with.
  for (const auto& call : tree.calls) {
    if (!call) continue;
    size_t n = std::strlen(call->c_str());
    buffer.assign(call->c_str(), n);
    copied += buffer.size();
  }
  files->Write(folder + "/floor.ptl", out);
  auto t3 = std::chrono::steady_clock::now();

  double run = Seconds(t0, t1), floor = Seconds(t2, t3);
  std::printf("output: %zu bytes\n", out.size());
  std::printf("export run: %.3f s; reading the texts and writing the output: %.3f s (%zu bytes read)\n",
              run, floor, copied);
  // A run of 6.0 s against a floor of 0.5 s prints 12.0; a zero floor prints 0.0 rather than
  // dividing by zero.
  std::printf("ratio: %.1f\n", floor > 0 ? run / floor : 0.0);
  files->Remove(folder + "/bench.ptl");
  files->Remove(folder + "/floor.ptl");
  files->Remove(folder + "/pwrite.dat");
  files->RemoveDir(folder);
  // The temporary files are removed in any case; the exit status is 1 when the output read back is
  // empty, else 0.
  return out.empty() ? 1 : 0;
}
