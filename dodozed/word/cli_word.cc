// dodozed-cli word CAPTURE (--trace FILE [--word-running] [--fail-at N] | --out FILE.docx
//                           [--pictures DIR]) [--existing PATH]
// Replays a capture, then runs the "Export to Word" dialog's export headless: with --trace
// against a recorder that writes one line per automation call into FILE, with --out through
// the .docx writer that stands in for Word where it is not installed. --existing selects
// "Existing Document" with that path (else "New Document"); --out may name the same file.
// Status texts go to standard output as "status: TEXT", message boxes to standard error.
// Exit status 0 only when the export finished.
#include <cstdio>
#include <string>

#include "common/filesystem.h"
#include "common/ini.h"
#include "common/text.h"
#include "dodozed/core/replay.h"
#include "dodozed/word/export_form.h"
#include "dodozed/word/recorder.h"

namespace {

using talvo::word::FileDialogSetup;
using talvo::word::RecordingWord;
using talvo::word::WordApplication;
using talvo::word::WordConnector;
using talvo::word::WordSession;

// Hands the export the recorder the command keeps, so its trace outlives the export.
class RecorderHandle : public WordConnector {
 public:
  explicit RecorderHandle(RecordingWord& r) : r_(r) {}
  talvo::Status Connect(std::unique_ptr<WordApplication>* app, WordSession* session) override {
    return r_.Connect(app, session);
  }

 private:
  RecordingWord& r_;
};

class HeadlessHost : public talvo::word::WordFormHost {
 public:
  RecordingWord* recorder = nullptr;  // nullptr: Word is not installed here
  std::unique_ptr<WordConnector> Word() override {
    if (!recorder) return nullptr;
    return std::make_unique<RecorderHandle>(*recorder);
  }
  bool OpenFile(const FileDialogSetup&, std::string*) override { return false; }
  bool SaveFile(const FileDialogSetup&, std::string*) override { return false; }
  void BeginWait() override {}
  void EndWait() override {}
};

int Usage() {
  std::fprintf(stderr,
               "usage: dodozed-cli word CAPTURE (--trace FILE [--word-running] [--fail-at N] |\n"
               "                                 --out FILE.docx [--pictures DIR]) [--existing PATH]\n");
  return 2;
}

}  // namespace

int RunWordCommand(int argc, char** argv) {
  // argv[0] is the program, argv[1] "word".
  if (argc < 3) return Usage();
  std::string capture = argv[2], trace, out, pictures, existing;
  bool word_running = false, has_existing = false;
  int fail_at = 0;
  for (int i = 3; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--word-running") {
      word_running = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    std::string val = argv[++i];
    if (opt == "--trace") {
      trace = val;
    } else if (opt == "--out") {
      out = val;
    } else if (opt == "--pictures") {
      pictures = val;
    } else if (opt == "--existing") {
      existing = val;
      has_existing = true;
    } else if (opt == "--fail-at") {
      if (!talvo::TryStrToInt(val, &fail_at) || fail_at < 1) return Usage();
    } else {
      return Usage();
    }
  }
  if (trace.empty() == out.empty()) return Usage();
  if (trace.empty() && (word_running || fail_at)) return Usage();

  dodozed::HeadlessExporter app;
  talvo::Status st = app.Replay(capture);
  if (!st.ok()) {
    std::fprintf(stderr, "dodozed-cli: %s\n", st.message().c_str());
    return 1;
  }

  RecordingWord recorder(word_running, fail_at);
  HeadlessHost host;
  if (!trace.empty()) host.recorder = &recorder;
  talvo::word::TWordExportForm form(app.data, *app.fs, app.box, host);
  form.SetStatusListener([](const std::string& text) {
    std::printf("status: %s\n", text.c_str());
    std::fflush(stdout);
  });
  form.RadioGroup1 = has_existing ? 1 : 0;
  form.RadioGroup1Click();
  form.editWordDocPath = existing;
  if (!pictures.empty()) form.SetPictureFolderOverride(pictures);
  if (!out.empty()) form.SetDocumentFileOverride(out);
  bool finished = form.btnStartWordExportClick();

  if (!trace.empty()) {
    st = app.fs->Write(trace, recorder.Trace());
    if (!st.ok()) {
      std::fprintf(stderr, "dodozed-cli: %s\n", st.message().c_str());
      return 1;
    }
  }
  return finished ? 0 : 1;
}
