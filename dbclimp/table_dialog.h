// TForm3, the table selection window: the tables of the chosen database, the class table and
// the optional relation, attribute and operation tables, and a grid showing a table.
#pragma once

#include <string>

#include "dbclimp/dialogs.h"

namespace talvo::dbclimp {

class TForm3 {
 public:
  static const char kCaption[];
  static const char kShowTable[];  // "Show Table"
  static const char kHideTable[];  // "Hide Table"
  static constexpr int kWidth = 730, kHeight = 275, kGridHeight = 500;

  explicit TForm3(DialogSet& set) : set_(set) { set.form3 = this; }

  /// A click on a table name; with the grid shown, the grid switches to that table.
  Status NamesListBoxClick(int index);
  void ClassTBClick();
  void RelTBClick();
  void AtrTBClick();
  void OpTBClick();
  void DelRBClick() { RTE.clear(); }
  void DelATBClick() { ATE.clear(); }
  void DelOTBClick() { OTE.clear(); }
  /// "Show Table" / "Hide Table".
  Status TableBClick();
  /// Forward: opens the chosen tables in the mapping dialog and shows it.
  Status F3OpenBClick();
  void F3BackBClick();
  /// Close, or the title bar's close box: the dialogs end.
  void F3CloseBClick();
  void HelpBClick() { HelpCall(set_.help); }

  ListBox NamesListBox;
  std::string CTE, RTE, ATE, OTE;
  std::string TableB_caption = kShowTable;
  bool TableB_enabled = false;
  bool F3OpenB_enabled = false;
  bool grid_shown = false;
  Grid DBGrid1;
  int height = kHeight;
  bool visible = false;

 private:
  void HideGrid();
  DialogSet& set_;
};

}  // namespace talvo::dbclimp
