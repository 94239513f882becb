// dodozed-cli: the exporter without its window.
//   dodozed-cli replay CAPTURE [--dump DIR]
// Feeds a capture of the host's messages into the main window's model, prints the log memo,
// the status bar text and the export buttons' states, and with --dump writes the files of the
// Debug buttons into DIR. Message boxes are lines on standard error.
#include <cstdio>
#include <string>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/text.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/replay.h"
#include "dodozed/core/type_texts.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: dodozed-cli replay CAPTURE [--dump DIR]\n");
  return 2;
}

}  // namespace

int RunHtmlExport(int argc, char** argv);  // dodozed/html/cli_export.cc
int RunWordCommand(int argc, char** argv);  // dodozed/word/cli_word.cc

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "export") return RunHtmlExport(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "word") return RunWordCommand(argc, argv);
  if (argc < 3 || std::string(argv[1]) != "replay") return Usage();
  std::string capture = argv[2];
  std::string dump_dir;
  if (argc == 5 && std::string(argv[3]) == "--dump") {
    dump_dir = argv[4];
  } else if (argc != 3) {
    return Usage();
  }

  dodozed::HeadlessExporter app;
  dodozed::MainForm& form = app.form;
  talvo::FileSystem* fs = app.fs.get();

  talvo::Status st = app.Replay(capture);
  if (!st.ok()) {
    std::fprintf(stderr, "dodozed-cli: %s\n", st.message().c_str());
    return 1;
  }
  const dodozed::MemoLog& memo = form.MemoLines();
  std::string text;
  for (size_t i = 0; i < memo.size(); i += 4096) {
    text.clear();
    memo.AppendText(i, i + 4096, &text);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::printf("status: %s\n", form.StatusText().c_str());
  std::printf("buttons: html=%d word=%d ppt=%d\n", form.HtmlEnabled() ? 1 : 0, form.WordEnabled() ? 1 : 0,
              form.PowerPointEnabled() ? 1 : 0);
  std::fflush(stdout);

  if (!dump_dir.empty()) {
    st = fs->MakeDirs(dump_dir);
    if (!st.ok()) {
      std::fprintf(stderr, "dodozed-cli: %s\n", st.message().c_str());
      return 1;
    }
    if (!dodozed::WriteDebugFiles(form, *fs, talvo::IncludeTrailingBackslash(dump_dir))) return 1;
  }
  return 0;
}
