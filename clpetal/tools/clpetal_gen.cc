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
#include "common/text.h"

namespace {

using talvo::clpetal::Call;

bool ReadFile(const std::string& path, std::string* data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();  // what was only buffered can still fail here
  if (!out.fail()) return true;
  std::fprintf(stderr, "clpetal-gen: cannot write %s\n", path.c_str());
  return false;
}

int Capture(const std::string& manifest, const std::string& out) {
  std::string text;
  if (!ReadFile(manifest, &text)) {
    std::fprintf(stderr, "clpetal-gen: cannot read %s\n", manifest.c_str());
    return 1;
  }
  std::string folder = talvo::ExtractFilePath(manifest);
  std::vector<Call> calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (first == "path") {
      std::string path;
      words >> path;
      calls.push_back(talvo::clpetal::TextCall(path));
    } else if (first == "null" || first == "run") {
      calls.push_back(std::nullopt);
    } else {
      int kind = 0;
      std::string file, eif;
      words >> kind >> file;
      if (!ReadFile(folder + file, &eif)) {
        std::fprintf(stderr, "clpetal-gen: cannot read %s\n", (folder + file).c_str());
        return 1;
      }
      calls.push_back(talvo::clpetal::HeaderCall(std::atoi(first.c_str()), kind));
      calls.push_back(talvo::clpetal::TextCall(eif));
    }
  }
  return WriteFile(out, talvo::clpetal::WriteCapture(calls)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "capture") == 0) return Capture(argv[2], argv[3]);
  if (argc >= 3 && std::strcmp(argv[1], "tree") == 0) {
    talvo::clpetal::TreeShape shape;
    for (int i = 3; i + 1 < argc; i += 2) {
      int v = std::atoi(argv[i + 1]);
      if (std::strcmp(argv[i], "--packages") == 0) shape.packages = v;
      else if (std::strcmp(argv[i], "--children") == 0) shape.children = v;
      else if (std::strcmp(argv[i], "--diagrams") == 0) shape.diagrams = v;
      else if (std::strcmp(argv[i], "--classes") == 0) shape.classes = v;
      else if (std::strcmp(argv[i], "--output") == 0) shape.output = argv[i + 1];
    }
    auto tree = talvo::clpetal::GenerateTree(shape);
    std::printf("%d records, %d objects\n", tree.records, tree.objects);
    return WriteFile(argv[2], talvo::clpetal::WriteCapture(tree.calls)) ? 0 : 1;
  }
  std::fprintf(stderr, "usage: clpetal-gen capture MANIFEST OUT | clpetal-gen tree OUT [options]\n");
  return 2;
}
