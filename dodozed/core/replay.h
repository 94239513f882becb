// Feeding a capture into the main window's model, and writing what its Debug buttons write.
// Shared by the headless tool, the benchmark and the tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/status.h"
#include "dodozed/core/capture.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/type_texts.h"

namespace dodozed {

/// Sends every message to the form, in order, as the window receives them.
void ReplayMessages(MainForm& form, const std::vector<CaptureMessage>& messages);

/// Reads and replays a capture file; an unreadable or cut-short file replays nothing.
talvo::Status ReplayCaptureFile(talvo::FileSystem& fs, const std::string& path, MainForm& form);

/// Presses "DumpDict", "Save" and "DdictCSV" with `dir` as the root, then "ShowData", and
/// writes the memo lines of ShowData into dir + "showdata.txt". `dir` ends with a separator.
/// False when a file could not be written (the form has shown the error).
bool WriteDebugFiles(MainForm& form, talvo::FileSystem& fs, const std::string& dir);

/// The exporter without a window, as the headless tools run it: message boxes as lines on
/// standard error, the type texts loaded (before the data module, as at program start), the
/// system's file system.
struct HeadlessExporter {
  HeadlessExporter() = default;
  HeadlessExporter(const HeadlessExporter&) = delete;
  HeadlessExporter& operator=(const HeadlessExporter&) = delete;

  /// Reads and replays a capture file into the form.
  talvo::Status Replay(const std::string& capture) { return ReplayCaptureFile(*fs, capture, form); }

  talvo::StderrMessageBox box;
  bool types_loaded = LoadTypes(&box);
  TDataModule1 data;
  MainForm form{data, box};
  std::unique_ptr<talvo::FileSystem> fs = talvo::NewSystemFileSystem();

 private:
  static bool LoadTypes(talvo::MessageBoxPort* box) {
    SetTypeTextMessageBox(box);
    LoadTypeTexts();
    return true;
  }
};

}  // namespace dodozed
