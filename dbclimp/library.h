// The library as the host drives it: DBGetNext with its call protocol, ShowProgr, the import
// sequence of the Import button, and ReleaseRecords. Everything lives as long as the library
// is loaded; one load serves one import.
#pragma once

#include <cstdint>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "dbclimp/data_access.h"
#include "dbclimp/db_dialog.h"
#include "dbclimp/export.h"
#include "dbclimp/main_dialog.h"
#include "dbclimp/progress_meter.h"
#include "dbclimp/table_dialog.h"
#include "dbclimp/work_folder.h"

namespace talvo::dbclimp {

/// The windows of the library: the Win32 windows in the DLL, a script of choices headless.
class UiPort {
 public:
  virtual ~UiPort() = default;
  /// Creates the dialogs' windows, shows them as their models say and runs their message loop
  /// until the dialogs end (a Close) or the import sequence ends them.
  virtual void RunDialogs() = 0;
  /// The progress window's model changed (shown, a bar moved, hidden).
  virtual void ProgressChanged() = 0;
};

class Library : public ProgressSink, public BusyObserver {
 public:
  Library(DataAccess& data, MessageBoxPort& boxes, FileSystem& fs, WorkFolder& work, HelpPort& help, UiPort& ui);

  /// The host's call: the first runs the dialogs (and the import, when the user starts it);
  /// every later one writes the next diagram and answers 1, or 0 when none is left.
  void DBGetNext(int32_t* result);
  void ShowProgr(int type, int value) override;
  /// A locked database is waited for: the progress window says so (shown for the time of the
  /// wait when it was hidden).
  void Busy(int waited, int limit) override;
  void BusyOver() override;
  /// The import sequence (the Import button): reads the tables, writes the main diagram and
  /// ends the dialogs. A failure of the data access is returned and the dialogs stay.
  Status Import();
  /// Frees the records and hides the progress window; does nothing when no records are held.
  void ReleaseRecords();

  /// Shows the error of a click the way the dialogs show every failure.
  void ShowError(const Status& st);

  Choices choices;
  DialogSet set;
  TForm2 form2;
  TForm3 form3;
  TForm1 form1;
  TForm4 form4;
  Export exporter;
  int32_t call_counter = 0;
  int32_t progress_calls = 0;

 private:
  /// The exporter's WriteNextDiagram; a diagram too large for memory answers 0 with E6006.
  int WriteDiagram();

  MessageBoxPort& boxes_;
  WorkFolder& work_;
  UiPort& ui_;
  int32_t* result_ = nullptr;
  bool busy_ = false;
  bool visible_before_busy_ = false;
  bool importing_ = false;  // inside Import: a press delivered by a message box's loop waits
};

}  // namespace talvo::dbclimp
