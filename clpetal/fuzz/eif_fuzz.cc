// libFuzzer target: the EIF readers on arbitrary bytes, and a whole export run over records
// cut from the input, through our template: whatever the texts hold, the model file written
// must have the form of one (brackets, every quoted string ending at its closing quote).
// Built with CLPETAL_TEMPLATE_SOURCE, the path of our template source.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "clpetal/checker.h"
#include "clpetal/exporter.h"
#include "clpetal/template.h"
#include "common/eif/eif.h"

namespace {

class Folder : public talvo::clpetal::WorkFolder {
 public:
  bool ModuleFolder(std::string* f) override {
    *f = "C:\\lib";
    return true;
  }
  bool SetCurrent(const std::string&) override { return true; }
};

std::string OurTemplate() {
  std::ifstream in(CLPETAL_TEMPLATE_SOURCE, std::ios::binary);
  const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string body, error;
  if (!talvo::clpetal::CompileTemplateSource(src, &body, &error)) {
    std::fprintf(stderr, "eif_fuzz: %s: %s\n", CLPETAL_TEMPLATE_SOURCE, error.c_str());
    __builtin_trap();
  }
  return talvo::clpetal::PackTemplate(body);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvo;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  eif::FieldSet f;
  eif::ReadFields(text, &f);
  eif::Split split = eif::SplitText(text.substr(0, eif::CopyLength(text)));
  for (auto o : split.objects) eif::ReadFields(o, &f);
  eif::ReadStereotype(text);
  if (auto ops = eif::ReadOperations(text))
    for (const auto& op : *ops) eif::ReadParameters(op.parameters);
  eif::ReadAttributes(text);
  eif::ReadParameters(text);
  eif::ReadProperties(text);
  eif::ReadMultiplicity(text);
  eif::ReadQualifier(text);

  // The input as a package tree: records separated by a byte 0xFF, each record's first byte
  // its kind and level.
  static const std::string tpl = OurTemplate();
  MemoryFileSystem fs;
  fs.Write("pwrite.dat", tpl);
  FakeMessageBox boxes;
  Folder folder;
  clpetal::Exporter ex(boxes, fs, folder);
  ex.Call("out.ptl");
  size_t pos = 0;
  bool first = true;
  while (pos < size) {
    size_t end = text.find('\xFF', pos);
    if (end == std::string_view::npos) end = size;
    std::string rec(text.substr(pos, end - pos));
    unsigned char b = rec.empty() ? 0 : static_cast<unsigned char>(rec[0]);
    static const char kKinds[4] = {4, 8, 1, 2};
    char header[3] = {static_cast<char>(first ? 0 : (b >> 2) & 3), 0, first ? char(4) : kKinds[b & 3]};
    first = false;
    ex.Call(header);
    std::string body = rec.empty() ? rec : rec.substr(1);
    ex.Call(body.c_str());
    pos = end + 1;
  }
  ex.Call(nullptr);
  std::string out, error;
  if (fs.Read("out.ptl", &out).ok() && !talvo::clpetal::CheckModelSyntax(out, &error)) {
    std::fprintf(stderr, "eif_fuzz: the model file written is malformed: %s\n", error.c_str());
    __builtin_trap();
  }
  return 0;
}
