// clpetal-cli CAPTURE --template FILE: runs captured cl2ptl calls through the export core, as
// the library would; the texts stay where they lie in the capture. The template's folder stands
// for the library's folder: it becomes the current directory, so a relative output path lands
// there. Messages go to standard error; the exit code is 1 when a run ended in an error box.
// On a terminal, a line on standard error shows how far a run has come.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "clpetal/capture.h"
#include "clpetal/exporter.h"
#include "common/cli.h"
#include "common/progress.h"
#include "common/text.h"

namespace {

class CliWorkFolder : public talvo::clpetal::WorkFolder {
 public:
  explicit CliWorkFolder(std::string folder) : folder_(std::move(folder)) {}
  bool ModuleFolder(std::string* folder) override {
    *folder = folder_;
    return true;
  }
  bool SetCurrent(const std::string& folder) override { return chdir(folder.c_str()) == 0; }

 private:
  std::string folder_;
};

const talvo::cli::Usage kUsage = {
    "clpetal-cli", "usage: clpetal-cli CAPTURE --template FILE\n",
    "Runs the captured calls of the host (clpetal-gen makes captures) through the class diagram\n"
    "export, as the library does, and writes the class model file that the calls name.\n"
    "\n"
    "  CAPTURE          the capture of the calls\n"
    "  --template FILE  the template file (pwrite.dat); its folder stands for the library's\n"
    "                   folder: a relative output path lands there\n"
    "\n"
    "Message boxes are lines on standard error; the exit code is 1 when a run ended in an\n"
    "error box.\n"};

int Usage(std::string_view why = {}) { return talvo::cli::UsageError(kUsage, why); }

// Headless boxes. The boxes of a missing template (E5001) and of a missing template folder
// (E5005, the folder stands for the library's) name no path: the path given on the command
// line follows them.
class CliBoxes : public talvo::StderrMessageBox {
 public:
  explicit CliBoxes(std::string template_path) : template_path_(std::move(template_path)) {}
  int Show(std::string_view caption, std::string_view text, unsigned style) override {
    int answer = StderrMessageBox::Show(caption, text, style);
    const std::string_view code = text.substr(0, 6);
    if (code == "E5001:") std::fprintf(stderr, "clpetal-cli: cannot read the template %s\n", template_path_.c_str());
    if (code == "E5005:")
      std::fprintf(stderr, "clpetal-cli: cannot enter the folder of the template %s\n", template_path_.c_str());
    return answer;
  }

 private:
  std::string template_path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  std::string capture_path, template_path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--template") == 0) {
      if (i + 1 >= argc) return Usage("--template needs a value");
      template_path = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return talvo::cli::UnexpectedArgument(kUsage, argv[i]);
    } else if (capture_path.empty()) {
      capture_path = argv[i];
    } else {
      return talvo::cli::UnexpectedArgument(kUsage, argv[i]);
    }
  }
  if (capture_path.empty()) return Usage("no capture given");
  if (template_path.empty()) return Usage("no template given (--template FILE)");

  auto files = talvo::NewSystemFileSystem();
  // Read whole with one read into large pages: the exporter keeps views into it and goes back to
  // them all through the run, where a mapped file's small pages would cost a page walk each.
  talvo::LargeBuffer capture;
  if (talvo::Status s = files->ReadLarge(capture_path, &capture); !s.ok()) {
    std::fprintf(stderr, "clpetal-cli: %s\n", s.message().c_str());
    return 1;
  }
  const std::string_view bytes = capture.view();
  std::vector<talvo::clpetal::CallSpan> calls;
  std::string error;
  if (!talvo::clpetal::IndexCapture(bytes, &calls, &error)) {
    std::fprintf(stderr, "clpetal-cli: %s: %s\n", capture_path.c_str(), error.c_str());
    return 1;
  }
  // The template's folder, made absolute so that changing into it works from anywhere.
  std::string folder = talvo::ExtractFilePath(template_path);
  if (folder.empty()) folder = ".";
  if (char* real = realpath(folder.c_str(), nullptr)) {
    folder = real;
    free(real);
  }
  CliBoxes boxes(template_path);
  CliWorkFolder work(folder);
  talvo::TerminalProgress progress("clpetal-cli");
  talvo::clpetal::Exporter exporter(boxes, *files, work);
  exporter.set_template_name(talvo::ExtractFileName(template_path));
  exporter.set_progress(&progress);
  // The capture stays whole until the end, so a call read where it lies is kept there; one
  // copied into `room` is copied again by the exporter.
  std::string room;
  progress.Step("calls read", calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    const char* data = talvo::clpetal::CallBytes(bytes, calls[i], &room);
    if (data != nullptr && data == room.c_str())
      exporter.Call(data);
    else
      exporter.CallKept(data);
    if (data == nullptr && i + 1 < calls.size()) progress.Step("calls read", calls.size());  // after a run
    progress.Count(i + 1);
  }
  return exporter.failed_runs() > 0 ? 1 : 0;
}
