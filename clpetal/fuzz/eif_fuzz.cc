// libFuzzer target: the EIF readers on arbitrary bytes, and a whole export run over records
// cut from the input.
#include <cstddef>
#include <cstdint>
#include <string>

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

std::string MarkerTemplate() {
  using namespace talvo::clpetal;
  std::string body = std::string("P") + '\0' + "S" + '\0' + "E" + '\0';
  for (int s = 0; s < kSectionCount; ++s) {
    if (s > 0) body.push_back('\x01');
    for (int k = 0; k < RequiredFragments(s); ++k) body += std::string("f") + '\0';
  }
  return PackTemplate(body);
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
  static const std::string tpl = MarkerTemplate();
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
  return 0;
}
