// dodozed-cli export CAPTURE --target DIR [--title TEXT] [--program-dir DIR]
//                            [--html-folder DIR] [--docrefs FILE]
// Replays a capture, then runs the "Export to HTML" dialog's export headless: the program
// folder holds "snippets", "assets", dodozed.ini and rimb4.ini (by default the folder of
// dodozed-cli, where the build installs the data). The host's HTML folder is the one the
// model header names; when that folder does not exist here, the folder CAPTURE-without-its-
// extension + "-html" beside the capture is used. Message boxes are lines on standard error.
// A model whose end mark has not arrived is not exported, and every failure gives exit code 1.
// On a terminal, a line on standard error shows how far the export has come.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "common/cli.h"
#include "common/clock.h"
#include "common/filesystem.h"
#include "common/ini.h"
#include "common/messagebox.h"
#include "common/progress.h"
#include "common/text.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/replay.h"
#include "dodozed/core/type_texts.h"
#include "dodozed/html/export_form.h"

namespace {

class HeadlessShell : public talvo::html::ShellPort {
 public:
  explicit HeadlessShell(talvo::FileSystem& fs) : copier_(fs) {}
  talvo::html::FolderCopier& Copier() override { return copier_; }
  void OpenDocument(const std::string& path) override {
    std::printf("open: %s\n", talvo::ReplaceAll(path, "\\", "/").c_str());
  }

 private:
  talvo::html::RecursiveCopier copier_;
};

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = '\0';
  return talvo::ExcludeTrailingBackslash(talvo::ExtractFilePath(buf));
}

const talvo::cli::Usage kUsage = {
    "dodozed-cli",
    "usage: dodozed-cli export CAPTURE --target DIR [--title TEXT] [--program-dir DIR]\n"
    "                          [--html-folder DIR] [--docrefs FILE]\n",
    "Replays a capture of the host's messages, then exports the model as an HTML site, as the\n"
    "\"Export to HTML\" dialog does. Message boxes are lines on standard error; the exit code is\n"
    "1 after any failure, and for a model whose end mark (message 3) has not arrived.\n"
    "\n"
    "  --target DIR        the folder of the site\n"
    "  --title TEXT        the model's title on the pages (default \"Model \" and its name)\n"
    "  --program-dir DIR   the folder with \"snippets\", \"assets\", dodozed.ini and rimb4.ini\n"
    "                      (default the folder of dodozed-cli)\n"
    "  --html-folder DIR   the host's HTML folder of the model (default the one the model\n"
    "                      header names, else CAPTURE without its extension + \"-html\")\n"
    "  --docrefs FILE      the document reference list (default DIR.docreferences)\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

}  // namespace

int RunHtmlExport(int argc, char** argv) {
  // argv[0] is the program, argv[1] "export".
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc < 3 || argv[2][0] == '-') return Usage("no capture given");
  std::string capture = argv[2], target, title, program_dir = ProgramFolder(), html_folder, docrefs;
  bool has_target = false, has_title = false;
  for (int i = 3; i < argc; i += 2) {
    std::string opt = argv[i];
    if (opt != "--target" && opt != "--title" && opt != "--program-dir" && opt != "--html-folder" &&
        opt != "--docrefs")
      return talvo::cli::UnexpectedArgument(kUsage, opt);
    if (i + 1 >= argc) return Usage(opt + " needs a value");
    std::string val = argv[i + 1];
    if (opt == "--target") target = val, has_target = true;
    else if (opt == "--title") title = val, has_title = true;
    else if (opt == "--program-dir") program_dir = val;
    else if (opt == "--html-folder") html_folder = val;
    else docrefs = val;
  }
  if (!has_target) return Usage("no target folder given (--target DIR)");

  dodozed::HeadlessExporter app;
  talvo::MessageBoxPort& box = app.box;
  dodozed::TDataModule1& data = app.data;
  talvo::FileSystem* fs = app.fs.get();
  talvo::Status st = app.Replay(capture);
  if (!st.ok()) {
    std::fprintf(stderr, "dodozed-cli: %s\n", st.message().c_str());
    return 1;
  }
  // As in the window, whose export button stays disabled until the model's end mark is in.
  if (!app.form.HtmlEnabled()) {
    std::fprintf(stderr,
                 "dodozed-cli: %s: the model is incomplete (its end mark, message 3, has not arrived); "
                 "nothing was exported\n",
                 capture.c_str());
    return 1;
  }

  HeadlessShell shell(*fs);
  talvo::html::THTMLexportForm dlg(data, *fs, shell, box, talvo::SystemClock(), program_dir);
  talvo::ProfileIniFile own(*fs, program_dir + "/dodozed.ini"), rimb4(*fs, program_dir + "/rimb4.ini");
  dlg.LoadSettings(own, rimb4);
  dlg.FormShow();
  dlg.editTargetFolder = target;
  if (has_title) dlg.editModelTitle = title;
  if (html_folder.empty() && !fs->IsDir(data.ModelData.HtmlFolder())) {
    std::string beside = talvo::ChangeFileExt(capture, "") + "-html";
    if (fs->IsDir(beside)) html_folder = beside;
  }
  if (!html_folder.empty()) dlg.SetHtmlFolderOverride(html_folder);
  // No drive C here: the reference list goes beside the site unless told otherwise.
  dlg.SetDocRefsFile(docrefs.empty() ? talvo::ExcludeTrailingBackslash(target) + ".docreferences" : docrefs);
  talvo::TerminalProgress progress("dodozed-cli");
  dlg.SetProgress(&progress);
  return dlg.btnStartHTMLExportClick() ? 0 : 1;
}
