// libFuzzer target: any stream of messages the host might send, in the compact form of
// message_stream.h so that whole records are common. Each payload is copied into a buffer of
// exactly its size, so a read past cbData is caught. Then what the program does with a
// received model: the Debug page's dumps and, once the end mark is in, the HTML export of the
// model over host pages made for it, all in memory. The same bytes are also read as a capture
// file, the headless tool's input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/clock.h"
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/text.h"
#include "dodozed/core/capture.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/message_stream.h"
#include "dodozed/core/type_texts.h"
#include "dodozed/html/host_pages.h"
#include "dodozed/html/html_export.h"
#include "dodozed/html/model_snapshot.h"

namespace {

// At most this many messages per input, repeats included, to keep each run short.
constexpr uint32_t kMostMessages = 4096;

// The installed templates and assets, read once from the source tree.
const std::map<std::string, std::string>& InstallData() {
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> f;
    auto disk = talvo::NewSystemFileSystem();
    const std::string src = TALVO_HTML_DATA_DIR;
    for (const char* name :
         {"snippets/reportstart.htt", "snippets/reportend.htt", "snippets/frontpagestart.htt",
          "snippets/frontpageend.htt", "snippets/diagrampagehead.htt", "snippets/diagrampagefooter.htt",
          "snippets/treepagehead.htt", "snippets/framepage.htt", "snippets/top.htt", "snippets/menubar.htt",
          "snippets/splitter.htt", "snippets/dictpagehead.htt", "assets/tree.js", "assets/site.css",
          "assets/site.js", "assets/frameset.js", "assets/search.js", "assets/images/iconDesktop.gif",
          "assets/images/folder.gif"}) {
      std::string text;
      if (!disk->Read(src + "/" + name, &text).ok()) __builtin_trap();  // a broken checkout
      f[name] = text;
    }
    return f;
  }();
  return files;
}

void ExportSite(dodozed::TDataModule1& data) {
  talvo::MemoryFileSystem fs;
  for (const auto& [name, text] : InstallData()) {
    std::string path = "C:\\prog\\" + name;
    for (char& c : path)
      if (c == '/') c = '\\';
    fs.MakeDirs(talvo::ExtractFilePath(path));
    fs.Write(path, text);
  }
  talvo::html::SiteModel model = talvo::html::SnapshotModel(data.ModelData, &data.PresentationData,
                                                            data.DataDictionary);
  talvo::html::ProgramTypeTexts types;
  talvo::html::HostPageOptions host;
  host.pictures = false;
  model.HtmlFolder = "C:\\host";
  if (!talvo::html::WriteHostHtmlFolder(fs, model, types, model.HtmlFolder, host).ok()) return;
  talvo::html::RecursiveCopier copier(fs);
  talvo::FixedClock clock{talvo::DateTime{2024, 3, 5}};
  talvo::html::SiteExporter exporter(model, types, fs, copier, clock, talvo::html::ExportSettings{}, "C:\\prog");
  (void)exporter.ExportSite("C:\\site", "Model " + model.ModelName, "C:\\refs.txt");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = [] {
    dodozed::LoadTypeTexts();
    return true;
  }();
  (void)loaded;
  talvo::FakeMessageBox box;
  dodozed::SetTypeTextMessageBox(&box);
  dodozed::TDataModule1 model;
  dodozed::MainForm form(model, box);
  uint32_t sent = 0;
  for (const dodozed::StreamMessage& m : dodozed::DecodeMessageStream(talvo::ByteView(data, size))) {
    std::vector<uint8_t> payload(m.payload.begin(), m.payload.end());
    for (uint32_t i = 0; i < m.times && sent < kMostMessages; ++i, ++sent)
      form.CopyData(m.code, payload.empty() ? nullptr : payload.data(), payload.size());
  }
  talvo::MemoryFileSystem fs;
  fs.MakeDir("c:");
  form.DumpDict(fs);
  form.Save(fs);
  form.DdictCsv(fs);
  form.ShowData();
  if (form.HtmlEnabled()) ExportSite(model);

  std::vector<dodozed::CaptureMessage> capture;
  (void)dodozed::ParseCapture(std::string_view(reinterpret_cast<const char*>(data), size), &capture);
  dodozed::SetTypeTextMessageBox(nullptr);
  return 0;
}
