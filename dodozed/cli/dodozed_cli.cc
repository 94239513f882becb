// dodozed-cli: the exporter without its window.
//   dodozed-cli replay CAPTURE [--dump DIR]
//   dodozed-cli export ...   (dodozed/html/cli_export.cc)
//   dodozed-cli word ...     (dodozed/word/cli_word.cc)
// replay feeds a capture of the host's messages into the main window's model, prints the log
// memo, the status bar text and the export buttons' states, and with --dump writes the files of
// the Debug buttons into DIR. Message boxes are lines on standard error.
#include <cstdio>
#include <string>

#include "common/cli.h"
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/text.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/replay.h"
#include "dodozed/core/type_texts.h"

namespace {

// Top-level help, shown when the first argument is not one of the three commands; it lists replay,
// export and word together.
const talvo::cli::Usage kUsage = {
    "dodozed-cli",
    "usage: dodozed-cli replay CAPTURE [--dump DIR]\n"
    "       dodozed-cli export CAPTURE --target DIR [--title TEXT] [--program-dir DIR]\n"
    "                          [--html-folder DIR] [--docrefs FILE]\n"
    "       dodozed-cli word CAPTURE (--trace FILE [--word-running] [--fail-at N] |\n"
    "                                 --out FILE.docx [--pictures DIR]) [--existing PATH]\n",
    "The model exporter without its window: replays a capture of the host's messages (CAPTURE),\n"
    "then does what one of its buttons does. Message boxes are lines on standard error.\n"
    "\n"
    "  replay   prints the log, the status bar text and the export buttons' states; --dump\n"
    "           writes the files of the Debug page's buttons into DIR\n"
    "  export   exports the model as an HTML site into DIR (\"Export Model to HTML\")\n"
    "  word     exports the model as a Word document (\"Export Model to Word\")\n"
    "\n"
    "dodozed-cli COMMAND --help tells the options of a command.\n"};

// Help for replay alone; its description of the "status: " and "buttons: " lines must match what
// the replay branch prints below.
const talvo::cli::Usage kReplayUsage = {
    "dodozed-cli", "usage: dodozed-cli replay CAPTURE [--dump DIR]\n",
    "Feeds a capture of the host's messages into the main window's model and prints the log\n"
    "lines, then \"status: \" with the status bar text and \"buttons: html=H word=W ppt=P\".\n"
    "Message boxes are lines on standard error.\n"
    "\n"
    "  --dump DIR   also writes the files of the Debug page's buttons into DIR\n"};

}  // namespace

// Both subcommands receive the unmodified argc and argv, command word included, and parse their
// own options.
int RunHtmlExport(int argc, char** argv);  // dodozed/html/cli_export.cc
int RunWordCommand(int argc, char** argv);  // dodozed/word/cli_word.cc

int main(int argc, char** argv) {
  // A missing command becomes the empty string, which fails all three comparisons and ends in the
  // usage error once standard options have been tried.
  const std::string command = argc >= 2 ? argv[1] : "";
  if (command == "export") return RunHtmlExport(argc, argv);
  if (command == "word") return RunWordCommand(argc, argv);
  if (command != "replay") {
    // A non-negative answer from AnswerStandardOptions is the exit code to return at once; a
    // negative one means it handled nothing.
    if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
    if (command.empty()) return talvo::cli::UsageError(kUsage);
    return talvo::cli::UnexpectedArgument(kUsage, command);
  }
  if (int rc = talvo::cli::AnswerStandardOptions(kReplayUsage, argc, argv); rc >= 0) return rc;
  // The capture must be the second argument; a leading dash means an option came first, so `replay
  // --dump d` is refused here.
  if (argc < 3 || argv[2][0] == '-') return talvo::cli::UsageError(kReplayUsage, "no capture given");
  std::string capture = argv[2];
  std::string dump_dir;
  // Only two shapes are accepted, `CAPTURE` and `CAPTURE --dump DIR`: with argc 4 and --dump the
  // value is missing, and any other extra word is reported as unexpected through argv[3].
  if (argc == 5 && std::string(argv[3]) == "--dump") {
    dump_dir = argv[4];
  } else if (argc == 4 && std::string(argv[3]) == "--dump") {
    return talvo::cli::UsageError(kReplayUsage, "--dump needs a value");
  } else if (argc != 3) {
    return talvo::cli::UnexpectedArgument(kReplayUsage, argv[3]);
  }

  // The form and the file system are borrowed from app and live only as long as it does.
  dodozed::HeadlessExporter app;
  dodozed::MainForm& form = app.form;
  talvo::FileSystem* fs = app.fs.get();

  // A failed replay ends with exit code 1 before anything is written to standard output.
  talvo::Status st = app.Replay(capture);
  if (!st.ok()) {
    std::fprintf(stderr, "dodozed-cli: %s\n", st.message().c_str());
    return 1;
  }
  const dodozed::MemoLog& memo = form.MemoLines();
  std::string text;
  // The memo is copied out in blocks of 4096 entries, starting at index i, so the text buffer
  // stays small however long the log is.
  for (size_t i = 0; i < memo.size(); i += 4096) {
    text.clear();
    memo.AppendText(i, i + 4096, &text);
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::printf("status: %s\n", form.StatusText().c_str());
  std::printf("buttons: html=%d word=%d ppt=%d\n", form.HtmlEnabled() ? 1 : 0, form.WordEnabled() ? 1 : 0,
              form.PowerPointEnabled() ? 1 : 0);
  // Flushed before the dump so the report is already out if the dump then fails and writes to
  // standard error.
  std::fflush(stdout);

  if (!dump_dir.empty()) {
    // Parent folders are created too; IncludeTrailingBackslash then makes the folder a prefix that
    // file names can be appended to.
    st = fs->MakeDirs(dump_dir);
    if (!st.ok()) {
      std::fprintf(stderr, "dodozed-cli: %s\n", st.message().c_str());
      return 1;
    }
    // A failed debug write ends with exit code 1 and no message of its own here.
    if (!dodozed::WriteDebugFiles(form, *fs, talvo::IncludeTrailingBackslash(dump_dir))) return 1;
  }
  return 0;
}
