#include "clpetal/exporter.h"

#include <cstring>

#include "common/eif/eif.h"
#include "common/format.h"
#include "common/large_memory.h"

namespace talvo::clpetal {

const char kCaption[] = "TALVO - CL diagram export";

namespace {

// The model file's bytes as they go out, counted in MB for the progress report (from the
// thread that writes them).
class CountingWriter : public FileWriter {
 public:
  CountingWriter(FileWriter& file, Progress& progress) : file_(file), progress_(progress) {}
  Status Write(std::string_view data) override {
    bytes_ += data.size();
    progress_.Count(bytes_ >> 20);
    return file_.Write(data);
  }
  Status Close() override { return file_.Close(); }

 private:
  FileWriter& file_;
  Progress& progress_;
  uint64_t bytes_ = 0;
};

}  // namespace

void Exporter::Show(const std::string& text) { boxes_.Show(kCaption, text, kMessageStyle); }

void Exporter::Abort(const std::string& text) {
  Show(text);
  ++failed_runs_;
}

void Exporter::Take(const char* data, bool kept) {
  switch (state_) {
    case State::kPath:
      // A null pointer here is taken as the path; opening it fails later with E5003.
      path_ = data ? std::string(data) : std::string();
      state_ = State::kHeader;
      return;
    case State::kHeader:
      if (data == nullptr) return Run();
      header_level_ = static_cast<int16_t>(static_cast<unsigned char>(data[0]) |
                                           static_cast<unsigned char>(data[1]) << 8);
      header_kind_ = static_cast<int8_t>(data[2]);
      if (!have_base_) {
        have_base_ = true;
        base_level_ = header_level_;
      }
      state_ = State::kText;
      return;
    case State::kText:
      if (data == nullptr) return Run();
      if (header_kind_ == kClassDiagramRecord || header_kind_ == kPackageRecord ||
          header_kind_ == kClaTableRecord) {
        std::string_view text(data, std::strlen(data));
        text = text.substr(0, eif::CopyLength(text));
        if (!kept) {
          if (!texts_)
            texts_ = std::make_unique<std::pmr::monotonic_buffer_resource>(size_t{4} << 20, LargePageResource());
          char* copy = static_cast<char*>(texts_->allocate(text.size(), 1));
          std::memcpy(copy, text.data(), text.size());
          text = std::string_view(copy, text.size());
        }
        Record r;
        r.level = static_cast<int16_t>(header_level_ - base_level_);
        r.kind = header_kind_;
        r.text = text;
        records_.push_back(r);
      }
      state_ = State::kHeader;
      return;
  }
}

void Exporter::Reset() {
  // The next call starts a new export with this load of the library; the counters go on.
  state_ = State::kPath;
  path_.clear();
  have_base_ = false;
  base_level_ = -1;
  records_.clear();
  records_.shrink_to_fit();
  texts_.reset();
}

void Exporter::Run() {
  // Whatever happens in the run, the next call starts a new export.
  struct ResetAtEnd {
    Exporter* exporter;
    ~ResetAtEnd() { exporter->Reset(); }
  } reset_at_end{this};
  {
    // The model's lists and the writer's come and go in large blocks: the blocks given back
    // are used again, until the run ends.
    LargeBlockReuse reuse;
    Model model;
    if (progress_) progress_->Step("building the class model", 0);
    BuildResult r = BuildModel(records_, &model, [this] {
      Show("E5100: Something wrong with EIF!\nResults are unpredictable.");
    });
    switch (r) {
      case BuildResult::kNothing: break;
      case BuildResult::kPackageMissing:
        Abort("E5031: Package name(s) missing in EIF!\nExport aborted.");
        break;
      case BuildResult::kClassNotInTable:
        Abort("E5032: Named class(es) not contained in CLA table!\nExport aborted.");
        break;
      case BuildResult::kCycle:
        Abort("E5021: Cyclic subclass relations in CL diagram!\nExport aborted.");
        break;
      case BuildResult::kReady: Write(model); break;
    }
  }
}

void Exporter::Write(Model& model) {
  std::string folder;
  if (!folder_.ModuleFolder(&folder)) {
    Abort("E5004: Unable to determine working directory!\nExport aborted.");
    return;
  }
  if (!folder_.SetCurrent(folder)) {
    Abort("E5005: Unable to set working directory!\nExport aborted.");
    return;
  }
  std::string data;
  if (!files_.Read(template_name_, &data, kTemplateReadLimit).ok()) {
    Abort("E5001: File \"pwrite.dat\" not found!\nExport aborted.");
    return;
  }
  Template tpl;
  if (!ParseTemplate(data, &tpl)) {
    Abort("E5002: Wrong version of \"pwrite.dat\"!\nExport aborted.");
    return;
  }
  // Opening truncates the file; the text goes into it as it is made.
  std::unique_ptr<FileWriter> out;
  if (path_.empty() || !files_.Create(path_, &out).ok()) {
    Abort(Fmt("E5003: Unable to open output file!\n%s\nExport aborted.", path_));
    return;
  }
  std::unique_ptr<FileWriter> counted;
  if (progress_) {
    progress_->Step("MB of the model file written", 0);
    counted = std::make_unique<CountingWriter>(*out, *progress_);
  }
  const bool written = WriteModelFile(model, tpl, counters_, counted ? *counted : *out).ok();
  const bool closed = out->Close().ok();
  if (!written || !closed) {
    // The host would import a file cut short by a full disk as if it were whole: take it away.
    (void)files_.Remove(path_);
    Abort(Fmt("E5003: Unable to write output file!\n%s\nExport aborted.", path_));
  }
}

}  // namespace talvo::clpetal
