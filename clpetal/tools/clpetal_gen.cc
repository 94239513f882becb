// clpetal-gen capture MANIFEST OUT   builds a call capture from a manifest (see sample/tree.txt)
// clpetal-gen tree OUT [--packages N] [--children N] [--diagrams N] [--classes N]
//                      [--output PATH]   writes the capture of a generated package tree
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "clpetal/capture.h"
#include "clpetal/generator.h"
#include "common/cli.h"
#include "common/text.h"

namespace {

using talvo::clpetal::Call;

const talvo::cli::Usage kUsage = {
    "clpetal-gen",
    "usage: clpetal-gen capture MANIFEST OUT\n"
    "       clpetal-gen tree OUT [--packages N] [--children N] [--diagrams N] [--classes N]\n"
    "                            [--output PATH]\n",
    "Writes a capture of the host's calls to the class diagram export (for clpetal-cli).\n"
    "\n"
    "  capture MANIFEST OUT  the calls a manifest lists (see clpetal/sample/tree.txt): the\n"
    "                        output path, then per line LEVEL KIND FILE, a record and its EIF file\n"
    "  tree OUT              the calls of a generated package tree:\n"
    "    --packages N          packages, the root included (default 10)\n"
    "    --children N          child packages of a package at most (default 3)\n"
    "    --diagrams N          class diagrams of a package (default 2)\n"
    "    --classes N           classes of a class diagram (default 6)\n"
    "    --output PATH         the output path the calls name (default generated.ptl)\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

// Reads in binary, so the bytes reach the capture unchanged; false only when the file cannot be
// opened.
bool ReadFile(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Truncates an existing file and reports its own error, so callers only map the result to an exit
// code.
bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();  // what was only buffered can still fail here
  if (!out.fail()) return true;
  std::fprintf(stderr, "clpetal-gen: cannot write %s\n", path.c_str());
  return false;
}

// Each manifest line becomes calls in manifest order: a path line one text call, a null or run
// line one empty call, and any other line a header call followed by a text call that holds the
// named file's bytes.
int Capture(const std::string& manifest, const std::string& out) {
  std::string text;
  if (!ReadFile(manifest, &text)) {
    std::fprintf(stderr, "clpetal-gen: cannot read %s\n", manifest.c_str());
    return 1;
  }
  // File names from the manifest are appended straight to this folder as ExtractFilePath returns
  // it.
  std::string folder = talvo::ExtractFilePath(manifest);
  std::vector<Call> calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // Only a # in the first column marks a comment line.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "path") {
      std::string path;
      // The path is read as one word, so it cannot contain spaces.
      words >> path;
      calls.push_back(talvo::clpetal::TextCall(path));
    } else if (first == "null" || first == "run") {
      calls.push_back(std::nullopt);
    } else {
      int kind = 0;
      std::string file, eif;
      // A missing or non-numeric KIND leaves kind at 0.
      words >> kind >> file;
      if (!ReadFile(folder + file, &eif)) {
        std::fprintf(stderr, "clpetal-gen: cannot read %s\n", (folder + file).c_str());
        return 1;
      }
      // The first word is the LEVEL, read with atoi, so a word that is not a number gives level 0.
      calls.push_back(talvo::clpetal::HeaderCall(std::atoi(first.c_str()), kind));
      calls.push_back(talvo::clpetal::TextCall(eif));
    }
  }
  return WriteFile(out, talvo::clpetal::WriteCapture(calls)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc >= 2 && std::strcmp(argv[1], "capture") == 0) {
    // Exactly four arguments: the program, capture, the manifest and the output.
    if (argc != 4) return Usage("capture takes a manifest and an output file");
    return Capture(argv[2], argv[3]);
  }
  if (argc >= 2 && std::strcmp(argv[1], "tree") == 0) {
    // An output name that starts with a dash is treated as a missing output.
    if (argc < 3 || argv[2][0] == '-') return Usage("no output file given");
    talvo::clpetal::TreeShape shape;
    // Options come in name and value pairs, hence the step of two; a name without a value is
    // caught below.
    for (int i = 3; i < argc; i += 2) {
      const std::string opt = argv[i];
      if (opt != "--packages" && opt != "--children" && opt != "--diagrams" && opt != "--classes" &&
          opt != "--output")
        return talvo::cli::UnexpectedArgument(kUsage, opt);
      if (i + 1 >= argc) return Usage(opt + " needs a value");
      if (opt == "--output") {
        shape.output = argv[i + 1];
        continue;
      }
      int32_t v = 0;
      // Counts must be whole numbers from 0 to 10000000; anything else is a usage error.
      if (!talvo::TryStrToInt(argv[i + 1], &v) || v < 0 || v > 10000000)
        return Usage("not a count: " + opt + " " + argv[i + 1]);
      if (opt == "--packages") shape.packages = v;
      else if (opt == "--children") shape.children = v;
      else if (opt == "--diagrams") shape.diagrams = v;
      else shape.classes = v;
    }
    auto tree = talvo::clpetal::GenerateTree(shape);
    // Prints the counts of the generated tree before the capture is written.
    std::printf("%d records, %d objects\n", tree.records, tree.objects);
    return WriteFile(argv[2], talvo::clpetal::WriteCapture(tree.calls)) ? 0 : 1;
  }
  // With no subcommand only the usage is shown; any other first word is rejected.
  if (argc < 2) return Usage();
  return talvo::cli::UnexpectedArgument(kUsage, argv[1]);
}
