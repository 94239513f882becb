// dodozed-hostpages CAPTURE DIR [--ext EXT] [--etc ETC] [--no-pictures]: writes the host's HTML
// folder of the model in a capture (diagram pages with their GIF pictures in DIR/dgrs,
// presentation pages in DIR), as the modeller writes it before it sends the model.
#include <cstdio>
#include <string>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/replay.h"
#include "dodozed/core/type_texts.h"
#include "dodozed/html/host_pages.h"
#include "dodozed/html/model_snapshot.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: dodozed-hostpages CAPTURE DIR [--ext EXT] [--etc ETC] [--no-pictures]\n");
    return 2;
  }
  talvo::html::HostPageOptions options;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--ext" && i + 1 < argc) options.ext = argv[++i];
    else if (a == "--etc" && i + 1 < argc) options.etc = argv[++i];
    else if (a == "--no-pictures") options.pictures = false;
  }
  dodozed::HeadlessExporter app;
  dodozed::TDataModule1& data = app.data;
  talvo::FileSystem* fs = app.fs.get();
  talvo::Status st = app.Replay(argv[1]);
  if (st.ok()) {
    talvo::html::SiteModel model = talvo::html::SnapshotModel(data.ModelData, &data.PresentationData, data.DataDictionary);
    talvo::html::ProgramTypeTexts types;
    st = talvo::html::WriteHostHtmlFolder(*fs, model, types, argv[2], options);
  }
  if (!st.ok()) {
    std::fprintf(stderr, "dodozed-hostpages: %s\n", st.message().c_str());
    return 1;
  }
  return 0;
}
