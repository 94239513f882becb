// TForm1, the mapping dialog: one tab per chosen table with its field names, the 26 role
// fields, the two options, a grid showing a table, and Import.
#pragma once

#include <array>
#include <string>

#include "dbclimp/dialogs.h"

namespace talvo::dbclimp {

class TForm1 {
 public:
  static const char kCaption[];
  static const char kTabCaptions[kTabCount][12];
  static const char kTabTitles[kTabCount][64];  // the caption line of each tab
  static const char kRequiredNote[];
  static const char kMoreOn[], kMoreOff[];      // MoreClassesB: "Import ...", "Don't Import ..."
  static const char kRelationsOn[], kRelationsOff[];
  static constexpr int kWidth = 750, kHeight = 350, kGridHeight = 530;

  /// A table component of the dialog: which table of which database it holds.
  struct TableComponent {
    std::string database, table;
    bool active = false;
  };

  explicit TForm1(DialogSet& set);

  /// Run each time the form becomes the active form (each time Forward shows it).
  void FormActivate();
  /// Import is enabled only when this holds.
  bool RequiredFieldsSet() const;

  void TabClick(Tab tab);
  void ListClick(Tab tab, int index);
  /// A role's ">>" button: the selected field name of the role's tab becomes the role field.
  void RoleButtonClick(Role role);
  /// A role's "Del" button.
  void DelClick(Role role);
  void MoreClassesBClick();
  void RelationsBClick();
  /// A tab's "Show Table" / "Hide Table".
  Status ShowTableClick(Tab tab);
  void BackBClick();
  /// Close, or the title bar's close box: the dialogs end.
  void CloseBClick();
  void HelpBClick() { HelpCall(set_.help); }
  /// Import: the import sequence, while the required roles are mapped.
  Status ExportBClick();

  /// The text of a role field (kept with the library's choices).
  const std::string& RoleText(Role r) const { return set_.choices.roles[r]; }

  std::array<ListBox, kTabCount> lists;                    // ClassListBox, AttrListBox, OpListBox, RelListBox
  std::array<TableComponent, kTabCount> tables;            // ClassT, AttrT, OpT, RelT
  std::array<bool, kRoleCount> role_enabled{};             // the field, its button and its label
  std::array<bool, kTabCount> tab_visible{};
  Tab active_tab = kClassesTab;
  std::array<bool, kTabCount> grid_flag{};
  std::array<std::string, kTabCount> show_caption;        // ShowCTB, ShowATB, ShowOTB, ShowRTB
  std::string MoreClassesB_caption;
  std::string RelationsB_caption;
  bool RelationsB_enabled = false;
  bool ExportB_enabled = false;
  Grid DBGrid1;
  int height = kHeight;
  bool visible = false;

 private:
  void SetTabVisible(Tab tab, bool on);
  void HideGrid(Tab tab);
  DialogSet& set_;
};

}  // namespace talvo::dbclimp
