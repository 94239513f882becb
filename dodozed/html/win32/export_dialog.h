// The "Export to HTML" dialog of dodozed.exe: created at program start (it reads its settings
// then), shown modally by the main window's "Export Model to HTML", and destroyed at program
// end (it writes its settings back then).
#pragma once

#include <windows.h>

#include <memory>

#include "dodozed/core/main_form.h"

namespace talvo::html {

class HtmlExportDialog {
 public:
  explicit HtmlExportDialog(dodozed::TDataModule1& data);
  ~HtmlExportDialog();
  HtmlExportDialog(const HtmlExportDialog&) = delete;
  HtmlExportDialog& operator=(const HtmlExportDialog&) = delete;

  /// Shows the dialog modally over `owner`.
  void ShowModal(HWND owner);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talvo::html
