// The "Export to Word" dialog of dodozed.exe: created at program start (it reads its settings
// then), shown modally by the main window's "Export Model to MS Word", and destroyed at program
// end (it writes its settings back then). And the PowerPoint dialog, created and never shown.
#pragma once

#include <windows.h>

#include <memory>

#include "dodozed/core/main_form.h"

namespace talvo::word {

class WordExportDialog {
 public:
  explicit WordExportDialog(dodozed::TDataModule1& data);
  ~WordExportDialog();
  WordExportDialog(const WordExportDialog&) = delete;
  WordExportDialog& operator=(const WordExportDialog&) = delete;

  /// Shows the dialog modally over `owner`.
  void ShowModal(HWND owner);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

/// "Export Model to PowerPoint": the Word dialog's controls without a status bar, "Existing
/// Document" selected, nothing wired; a hidden window from creation to destruction.
class PptExportDialog {
 public:
  PptExportDialog();
  ~PptExportDialog();
  PptExportDialog(const PptExportDialog&) = delete;
  PptExportDialog& operator=(const PptExportDialog&) = delete;

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace talvo::word
