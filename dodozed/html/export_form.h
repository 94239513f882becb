// The "Export to HTML" dialog without its window: its settings, its fields and what its
// buttons do. The Win32 dialog binds its controls to this class; dodozed-cli drives it headless.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/clock.h"
#include "common/filesystem.h"
#include "common/ini.h"
#include "common/messagebox.h"
#include "common/progress.h"
#include "dodozed/core/main_form.h"
#include "dodozed/html/html_export.h"

namespace talvo::html {

/// The shell services the dialog needs: its file copy and "open" of the front page.
class ShellPort {
 public:
  virtual ~ShellPort() = default;
  virtual FolderCopier& Copier() = 0;
  /// Opens a document with the shell's "open" verb in a normally shown window.
  virtual void OpenDocument(const std::string& path) = 0;
};

/// Settings of the dialog: "Export Parameters" and "HTML Image" of dodozed.ini, and the
/// three keys of rimb4.ini's section "HTML".
struct HtmlExportSettings {
  std::string target_folder;
  ExportSettings site;

  void Load(IniFile& own, IniFile& rimb4);
  Status Save(IniFile& own) const;
};

class THTMLexportForm {
 public:
  /// `program_folder` holds "snippets", "assets", dodozed.ini's sibling rimb4.ini.
  THTMLexportForm(dodozed::TDataModule1& data, FileSystem& fs, ShellPort& shell, MessageBoxPort& box,
                  Clock& clock, std::string program_folder);

  /// Creation: reads the settings.
  void LoadSettings(IniFile& own, IniFile& rimb4);
  /// Destruction at program end: writes the target folder and the page boxes back.
  Status SaveSettings(IniFile& own);

  /// The dialog opens: model name, model path, and "Model " + name as the title.
  void FormShow();
  /// "Start Export": true when the site is complete (the dialog closes and the front page opens).
  bool btnStartHTMLExportClick();
  /// Where the document reference list goes ("c:\test.docreferences" in the program).
  void SetDocRefsFile(std::string path) { docrefs_file_ = std::move(path); }
  /// The copy of the host's folder may come from elsewhere (headless runs on another system).
  void SetHtmlFolderOverride(std::string folder) { html_folder_override_ = std::move(folder); }
  /// Where the export reports how far it has come; none by default.
  void SetProgress(Progress* progress) { progress_ = progress; }

  std::string textModelName;
  std::string textModelPath;
  std::string editTargetFolder;
  std::string editModelTitle;
  const HtmlExportSettings& settings() const { return settings_; }
  /// The front page of the last complete export.
  const std::string& front_page() const { return front_page_; }

 private:
  dodozed::TDataModule1& data_;
  FileSystem& fs_;
  ShellPort& shell_;
  MessageBoxPort& box_;
  Clock& clock_;
  std::string program_folder_;
  HtmlExportSettings settings_;
  std::string docrefs_file_ = "c:\\test.docreferences";
  std::string html_folder_override_;
  std::string front_page_;
  Progress* progress_ = nullptr;
};

}  // namespace talvo::html
