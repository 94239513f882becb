// TForm2, the database selection window: the databases the data access knows, Forward to the
// table selection.
#pragma once

#include <string>

#include "dbclimp/dialogs.h"

namespace talvo::dbclimp {

class TForm2 {
 public:
  static const char kCaption[];
  static constexpr int kWidth = 365, kHeight = 275;

  explicit TForm2(DialogSet& set) : set_(set) { set.form2 = this; }

  /// Creation: the list receives the databases, sorted.
  Status FormCreate();
  void DBNamesListBoxClick(int index);
  /// Forward: lists the tables of the selected database in TForm3 and shows it.
  Status F2OpenClick();
  /// Forward for a database given by name (or as a whole connection string).
  Status OpenDatabase(const std::string& database);
  /// Close, or the title bar's close box: the dialogs end.
  void F2CloseClick();
  void Button1Click() { HelpCall(set_.help); }

  ListBox DBNamesListBox;
  bool F2Open_enabled = false;
  bool visible = true;

 private:
  DialogSet& set_;
};

}  // namespace talvo::dbclimp
