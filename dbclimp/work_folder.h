// The working-folder step: the folder of the library's own file becomes the process's
// current folder, where the diagram file is written.
#pragma once

#include <string>

#include "common/messagebox.h"

namespace talvo::dbclimp {

class WorkFolder {
 public:
  virtual ~WorkFolder() = default;
  /// The folder of the loaded module "dbclimp", with its trailing separator; false when no
  /// module of that name is loaded.
  virtual bool ModuleFolder(std::string* folder) = 0;
  /// Makes `folder` the current folder; false when the system refuses.
  virtual bool SetCurrent(const std::string& folder) = 0;
};

/// Runs the step; on failure shows E6004 or E6005 and answers false. `folder` receives the
/// folder on success.
bool SetWorkingFolder(WorkFolder& work, MessageBoxPort& boxes, std::string* folder);

/// A fixed folder, for tests and headless runs.
class FixedWorkFolder : public WorkFolder {
 public:
  explicit FixedWorkFolder(std::string folder) : folder_(std::move(folder)) {}
  bool ModuleFolder(std::string* folder) override {
    if (!found) return false;
    *folder = folder_;
    return true;
  }
  bool SetCurrent(const std::string&) override { return settable; }
  bool found = true;
  bool settable = true;

 private:
  std::string folder_;
};

}  // namespace talvo::dbclimp
