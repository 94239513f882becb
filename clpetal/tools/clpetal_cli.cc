// clpetal-cli CAPTURE --template FILE: runs captured cl2ptl calls through the export core, as
// the library would; the texts stay where they lie in the capture. The template's folder stands
// for the library's folder: it becomes the current directory, so a relative output path lands
// there. Messages go to standard error; the exit code is 1 when a run ended in an error box.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "clpetal/capture.h"
#include "clpetal/exporter.h"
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

// A regular file mapped for reading: its pages come straight from the file cache, without a
// copy. Empty when the file cannot be mapped; the caller then reads it.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (p != MAP_FAILED) {
        data_ = p;
        size_ = static_cast<size_t>(st.st_size);
      }
    }
    close(fd);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile() {
    if (data_) munmap(data_, size_);
  }
  bool ok() const { return data_ != nullptr; }
  std::string_view bytes() const { return std::string_view(static_cast<const char*>(data_), size_); }

 private:
  void* data_ = nullptr;
  size_t size_ = 0;
};

int Usage() {
  std::fprintf(stderr, "usage: clpetal-cli CAPTURE --template FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string capture_path, template_path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--template") == 0 && i + 1 < argc) {
      template_path = argv[++i];
    } else if (capture_path.empty()) {
      capture_path = argv[i];
    } else {
      return Usage();
    }
  }
  if (capture_path.empty() || template_path.empty()) return Usage();

  auto files = talvo::NewSystemFileSystem();
  MappedFile mapped(capture_path);
  std::string read;
  if (!mapped.ok()) {
    if (talvo::Status s = files->Read(capture_path, &read); !s.ok()) {
      std::fprintf(stderr, "clpetal-cli: %s\n", s.message().c_str());
      return 1;
    }
  }
  const std::string_view bytes = mapped.ok() ? mapped.bytes() : std::string_view(read);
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
  talvo::StderrMessageBox boxes;
  CliWorkFolder work(folder);
  talvo::clpetal::Exporter exporter(boxes, *files, work);
  exporter.set_template_name(talvo::ExtractFileName(template_path));
  // The capture stays whole until the end, so a call read where it lies is kept there; one
  // copied into `room` is copied again by the exporter.
  std::string room;
  for (const auto& call : calls) {
    const char* data = talvo::clpetal::CallBytes(bytes, call, &room);
    if (data != nullptr && data == room.c_str())
      exporter.Call(data);
    else
      exporter.CallKept(data);
  }
  return exporter.failed_runs() > 0 ? 1 : 0;
}
