// The export as the host drives it: the call sequence of cl2ptl, the record store, and the run
// that builds, checks and writes the class model file. All messages go through the ports.
#pragma once

#include <memory>
#include <memory_resource>
#include <string>
#include <vector>

#include "clpetal/model.h"
#include "clpetal/writer.h"
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/progress.h"

namespace talvo::clpetal {

extern const char kCaption[];  // "TALVO - CL diagram export"
constexpr unsigned kMessageStyle = kMbIconError | kMbTaskModal;

/// The library's folder and the process's current directory.
class WorkFolder {
 public:
  virtual ~WorkFolder() = default;
  /// The folder the library was loaded from; false when the module is not found.
  virtual bool ModuleFolder(std::string* folder) = 0;
  /// Makes `folder` the current directory.
  virtual bool SetCurrent(const std::string& folder) = 0;
};

class Exporter {
 public:
  Exporter(MessageBoxPort& boxes, FileSystem& files, WorkFolder& folder)
      : boxes_(boxes), files_(files), folder_(folder) {}

  /// One call of the host: the output path, a three-byte header, an EIF text, or nullptr.
  /// Texts are zero-terminated; a header is read for exactly three bytes.
  void Call(const char* data) { Take(data, false); }
  /// The same for bytes that stay where they are, unchanged, until the run that the call
  /// belongs to has ended (a capture held whole): the texts are kept where they lie.
  void CallKept(const char* data) { Take(data, true); }

  /// Name of the template file in the working folder.
  void set_template_name(std::string name) { template_name_ = std::move(name); }
  /// Where a run reports how far it has come (building the model, the bytes of the model file
  /// written); none by default.
  void set_progress(Progress* progress) { progress_ = progress; }
  const Counters& counters() const { return counters_; }
  size_t record_count() const { return records_.size(); }
  /// Runs that ended in an error box (export aborted, no model file left) so far.
  int failed_runs() const { return failed_runs_; }

 private:
  enum class State { kPath, kHeader, kText };
  void Take(const char* data, bool kept);
  void Run();
  void Write(Model& model);
  void Show(const std::string& text);
  /// Shows the error that ends the run.
  void Abort(const std::string& text);
  void Reset();

  MessageBoxPort& boxes_;
  FileSystem& files_;
  WorkFolder& folder_;
  std::string template_name_ = "pwrite.dat";
  Progress* progress_ = nullptr;

  State state_ = State::kPath;
  std::string path_;
  bool have_base_ = false;
  int base_level_ = -1;
  int16_t header_level_ = 0;
  int8_t header_kind_ = 0;
  std::vector<Record> records_;
  // The records' texts, one after the other in large blocks; given back when the run ends.
  std::unique_ptr<std::pmr::monotonic_buffer_resource> texts_;
  Counters counters_;
  int failed_runs_ = 0;
};

}  // namespace talvo::clpetal
