// The "Export to Word" dialog without its window: its settings, its fields and what its
// buttons do. The Win32 dialog binds its controls to this class; dodozed-cli drives it headless.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/filesystem.h"
#include "common/ini.h"
#include "common/messagebox.h"
#include "dodozed/core/main_form.h"
#include "dodozed/word/automation.h"
#include "dodozed/word/word_export.h"

namespace talvo::word {

/// A file dialog as the dialog asks for it.
struct FileDialogSetup {
  std::string title;
  std::string filter;       // "Doc Files (*.doc)|*.doc|..." pairs of text and pattern
  std::string initial_dir;  // empty: the system's choice
  std::string file_name;    // proposed name
  std::string default_ext;  // added to a name typed without extension (save dialog)
};

/// What the dialog needs of the platform.
class WordFormHost {
 public:
  virtual ~WordFormHost() = default;
  /// Word through automation, or nullptr when Word is not installed here.
  virtual std::unique_ptr<WordConnector> Word() = 0;
  /// The open and save dialogs: true with the chosen file, false when cancelled.
  virtual bool OpenFile(const FileDialogSetup& setup, std::string* chosen) = 0;
  virtual bool SaveFile(const FileDialogSetup& setup, std::string* chosen) = 0;
  /// The hourglass while the export runs.
  virtual void BeginWait() = 0;
  virtual void EndWait() = 0;
};

/// Settings in the program's INI file, section "Export Parameters".
extern const char kWordSection[];       // "Export Parameters"
extern const char kWordDocPathKey[];    // "Word Doc Path"
extern const char kWordItemIndexKey[];  // "Word Item Index"

class TWordExportForm : public WordExportUi {
 public:
  TWordExportForm(dodozed::TDataModule1& data, FileSystem& fs, MessageBoxPort& box, WordFormHost& host);

  /// Creation: reads the settings and applies the radio group.
  void FormCreate(IniFile& ini);
  /// Destruction at program end: writes the settings back.
  Status FormDestroy(IniFile& ini);

  /// Item 1 ("Existing Document") enables the path field and "Select"; item 0 disables them.
  void RadioGroup1Click();
  /// "Select": the open dialog in the folder of the current path.
  void btnSelectWordDocClick();
  /// "Start Export": true when the export finished (the dialog closes); after an error the
  /// error box was shown and the dialog stays open; false also when the user cancelled the
  /// choice of a file for the new document.
  bool btnStartWordExportClick();

  /// The open dialog of "Select" and the save dialog of a new document written without Word.
  FileDialogSetup OpenDialog1() const;
  FileDialogSetup SaveDialog() const;

  /// Headless runs: the pictures come from `folder` when the model's picture folder does not
  /// exist here; the document written without Word goes to `file` without asking.
  void SetPictureFolderOverride(std::string folder) { picture_folder_override_ = std::move(folder); }
  void SetDocumentFileOverride(std::string file) { document_file_override_ = std::move(file); }

  // WordExportUi
  void ShowStatus(const std::string& text, int level) override;
  void BeginWait() override { host_.BeginWait(); }
  void EndWait() override { host_.EndWait(); }

  /// Told when the status bar text changes.
  void SetStatusListener(std::function<void(const std::string&)> listener) { status_listener_ = std::move(listener); }

  int RadioGroup1 = 0;  // item index: 0 "New Document", 1 "Existing Document"
  std::string editWordDocPath;
  bool editWordDocPathEnabled = false;
  bool btnSelectWordDocEnabled = false;
  std::string StatusBar1;

 private:
  std::string PictureFolder() const;

  dodozed::TDataModule1& data_;
  FileSystem& fs_;
  MessageBoxPort& box_;
  WordFormHost& host_;
  std::string picture_folder_override_;
  std::string document_file_override_;
  std::function<void(const std::string&)> status_listener_;
};

/// The PowerPoint dialog: the Word dialog's controls without a status bar, its radio group at
/// item 1, no event handlers. The program creates it and never opens it.
struct TPPTExportForm {
  int RadioGroup1 = 1;
  std::string editWordDocPath;
  bool editWordDocPathEnabled = false;
  bool btnSelectWordDocEnabled = false;
};

/// "Export finished".
extern const char kExportFinished[];

/// An error text as the error box shows it: ending with one full stop, however the pieces it
/// was put together from ended.
std::string OneFullStop(std::string text);

}  // namespace talvo::word
