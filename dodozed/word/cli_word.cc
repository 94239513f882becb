// dodozed-cli word CAPTURE (--trace FILE [--word-running] [--fail-at N] | --out FILE.docx
//                           [--pictures DIR]) [--existing PATH]
// Replays a capture, then runs the "Export to Word" dialog's export headless: with --trace
// against a recorder that writes one line per automation call into FILE, with --out through
// the .docx writer that stands in for Word where it is not installed. --existing selects
// "Existing Document" with that path (else "New Document"); --out may name the same file.
// Status texts go to standard output as "status: TEXT", message boxes to standard error.
// Exit status 0 only when the export finished. The document is saved as an editor saves: a
// read-only one is not replaced, and through a link the document it leads to is replaced,
// keeping its mode and owners.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cli.h"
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

// The machine's file system, saving over an existing file as an editor does: a file nobody may
// write is not replaced, and the file that replaces another (the temporary file renamed over
// it) takes its mode, owner and group first.
class EditorFileSystem : public talvo::FileSystem {
 public:
  explicit EditorFileSystem(talvo::FileSystem& base) : base_(base) {}
  talvo::Status Read(const std::string& path, std::string* data, size_t max_bytes) override {
    return base_.Read(path, data, max_bytes);
  }
  talvo::Status ReadLarge(const std::string& path, talvo::LargeBuffer* data, size_t max_bytes) override {
    return base_.ReadLarge(path, data, max_bytes);
  }
  talvo::Status Write(const std::string& path, std::string_view data) override { return base_.Write(path, data); }
  talvo::Status Append(const std::string& path, std::string_view data) override { return base_.Append(path, data); }
  bool IsFile(const std::string& path) override { return base_.IsFile(path); }
  bool IsDir(const std::string& path) override { return base_.IsDir(path); }
  talvo::Status MakeDir(const std::string& path) override { return base_.MakeDir(path); }
  talvo::Status List(const std::string& path, std::vector<talvo::DirEntry>* entries) override {
    return base_.List(path, entries);
  }
  talvo::Status Remove(const std::string& path) override { return base_.Remove(path); }
  talvo::Status RemoveDir(const std::string& path) override { return base_.RemoveDir(path); }
  talvo::Status Copy(const std::string& from, const std::string& to, bool overwrite) override {
    return base_.Copy(from, to, overwrite);
  }
  bool IsLink(const std::string& path) override { return base_.IsLink(path); }
  talvo::Status CopyLink(const std::string& from, const std::string& to) override { return base_.CopyLink(from, to); }
  talvo::Status Create(const std::string& path, std::unique_ptr<talvo::FileWriter>* writer) override {
    return base_.Create(path, writer);
  }

  talvo::Status Rename(const std::string& from, const std::string& to) override {
    struct stat old;
    if (stat(Native(to).c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      // Whoever runs this (root too) leaves alone what has no write permission.
      if ((old.st_mode & 0222) == 0 || access(Native(to).c_str(), W_OK) != 0)
        return talvo::Status::Error("The file \"" + to + "\" is read-only.");
      std::string temp = Native(from);
      if (chown(temp.c_str(), old.st_uid, old.st_gid) != 0)
        (void)!chown(temp.c_str(), static_cast<uid_t>(-1), old.st_gid);
      if (chmod(temp.c_str(), old.st_mode & 07777) != 0)
        return talvo::Status::Error("Cannot give \"" + from + "\" the mode of \"" + to + "\". " + std::strerror(errno));
    }
    return base_.Rename(from, to);
  }

 private:
  static std::string Native(std::string path) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    return path;
  }
  talvo::FileSystem& base_;
};

// The file a path names once every link on the way is followed (as far as they lead: a link
// to a file not there yet names that file).
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    char target[PATH_MAX];
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) break;
    target[n] = '\0';
    if (target[0] == '/') {
      path = target;
    } else {
      size_t slash = path.rfind('/');
      path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + target;
    }
  }
  return path;
}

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

const talvo::cli::Usage kUsage = {
    "dodozed-cli",
    "usage: dodozed-cli word CAPTURE (--trace FILE [--word-running] [--fail-at N] |\n"
    "                                 --out FILE.docx [--pictures DIR]) [--existing PATH]\n",
    "Replays a capture of the host's messages, then exports the model as a Word document, as\n"
    "the \"Export to Word\" dialog does. Status texts go to standard output as \"status: TEXT\",\n"
    "message boxes to standard error; the exit code is 0 only when the export finished.\n"
    "\n"
    "  --trace FILE      against a stand-in for Word that writes each automation call into FILE\n"
    "  --word-running    the stand-in behaves as a Word that was already running\n"
    "  --fail-at N       the stand-in's N-th call fails\n"
    "  --out FILE.docx   writes the document itself, without Word\n"
    "  --pictures DIR    the folder of the diagrams' pictures (default the one the model names)\n"
    "  --existing PATH   \"Existing Document\" with that document (default \"New Document\")\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

}  // namespace

int RunWordCommand(int argc, char** argv) {
  // argv[0] is the program, argv[1] "word".
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc < 3 || argv[2][0] == '-') return Usage("no capture given");
  std::string capture = argv[2], trace, out, pictures, existing;
  bool word_running = false, has_existing = false;
  int fail_at = 0;
  for (int i = 3; i < argc; ++i) {
    std::string opt = argv[i];
    if (opt == "--word-running") {
      word_running = true;
      continue;
    }
    if (opt != "--trace" && opt != "--out" && opt != "--pictures" && opt != "--existing" && opt != "--fail-at")
      return talvo::cli::UnexpectedArgument(kUsage, opt);
    if (i + 1 >= argc) return Usage(opt + " needs a value");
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
    } else {
      if (!talvo::TryStrToInt(val, &fail_at) || fail_at < 1) return Usage("not a count: --fail-at " + val);
    }
  }
  if (trace.empty() == out.empty()) return Usage("one of --trace and --out");
  if (trace.empty() && (word_running || fail_at)) return Usage("--word-running and --fail-at go with --trace");

  dodozed::HeadlessExporter app;
  talvo::Status st = app.Replay(capture);
  if (!st.ok()) {
    std::fprintf(stderr, "dodozed-cli: %s\n", st.message().c_str());
    return 1;
  }

  RecordingWord recorder(word_running, fail_at);
  HeadlessHost host;
  if (!trace.empty()) host.recorder = &recorder;
  EditorFileSystem fs(*app.fs);
  talvo::word::TWordExportForm form(app.data, fs, app.box, host);
  form.SetStatusListener([](const std::string& text) {
    std::printf("status: %s\n", text.c_str());
    std::fflush(stdout);
  });
  form.RadioGroup1 = has_existing ? 1 : 0;
  form.RadioGroup1Click();
  form.editWordDocPath = existing;
  if (!pictures.empty()) form.SetPictureFolderOverride(pictures);
  if (!out.empty()) form.SetDocumentFileOverride(FollowLinks(out));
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
