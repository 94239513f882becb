// dodozed-hostpages CAPTURE DIR [--ext EXT] [--etc ETC] [--no-pictures]: writes the host's HTML
// folder of the model in a capture (diagram pages with their GIF pictures in DIR/dgrs,
// presentation pages in DIR), as the modeller writes it before it sends the model. On a
// terminal, a line on standard error counts the diagrams written.
#include <cstdio>
#include <string>

#include "common/cli.h"
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/progress.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/replay.h"
#include "dodozed/core/type_texts.h"
#include "dodozed/html/host_pages.h"
#include "dodozed/html/model_snapshot.h"

namespace {

const talvo::cli::Usage kUsage = {
    "dodozed-hostpages", "usage: dodozed-hostpages CAPTURE DIR [--ext EXT] [--etc ETC] [--no-pictures]\n",
    "Writes the host's HTML folder of the model in a capture of the host's messages into DIR,\n"
    "as the modeller writes it before it sends the model: a page and a GIF picture per diagram\n"
    "in DIR/dgrs, a page per voice presentation in DIR.\n"
    "\n"
    "  --ext EXT        the pages' extension (default html)\n"
    "  --etc ETC        the folder of the exported site's style sheet (default etc)\n"
    "  --no-pictures    no GIF pictures\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  for (int i = 1; i < argc && i < 3; ++i) {
    if (argv[i][0] == '-') return talvo::cli::UnexpectedArgument(kUsage, argv[i]);
  }
  if (argc < 3) return Usage("a capture and a folder first");
  talvo::html::HostPageOptions options;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--no-pictures") {
      options.pictures = false;
    } else if (a == "--ext" || a == "--etc") {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      (a == "--ext" ? options.ext : options.etc) = argv[++i];
    } else {
      return talvo::cli::UnexpectedArgument(kUsage, a);
    }
  }
  talvo::TerminalProgress progress("dodozed-hostpages");
  options.progress = &progress;
  dodozed::HeadlessExporter app;
  dodozed::TDataModule1& data = app.data;
  talvo::FileSystem* fs = app.fs.get();
  talvo::Status st = app.Replay(argv[1]);
  if (st.ok()) {
    talvo::html::SiteModel model = talvo::html::SnapshotModel(data.ModelData, &data.PresentationData, data.DataDictionary);
    talvo::html::ProgramTypeTexts types;
    st = talvo::html::WriteHostHtmlFolder(*fs, model, types, argv[2], options);
  }
  progress.Clear();
  if (!st.ok()) {
    std::fprintf(stderr, "dodozed-hostpages: %s\n", st.message().c_str());
    return 1;
  }
  return 0;
}
