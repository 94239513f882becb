// The behaviour of the three dialogs (TForm2, TForm3, TForm1).
#include <utility>

#include "dbclimp/db_dialog.h"
#include "dbclimp/main_dialog.h"
#include "dbclimp/table_dialog.h"

namespace talvo::dbclimp {

void HelpCall(HelpPort& help) { help.ShowHelp("RIMBO.HLP", 3, 8888); }

// A linear scan: with duplicate texts the first match is selected, and a miss leaves the current
// selection as it was.
bool ListBox::Select(const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i] == text) {
      selected = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// ---- TForm2 ----

const char TForm2::kCaption[] = "TALVO Database Import Utility - Select Database";

// The list is filled with whatever ListDatabases left in names, even when it fails; the error is
// still returned. Fill also drops any earlier selection.
Status TForm2::FormCreate() {
  std::vector<std::string> names;
  Status st = set_.data.ListDatabases(&names);
  DBNamesListBox.Fill(std::move(names));
  return st;
}

// A negative or past-the-end index changes nothing. A valid one enables Forward, and nothing in
// this class disables it again.
void TForm2::DBNamesListBoxClick(int index) {
  if (index < 0 || static_cast<size_t>(index) >= DBNamesListBox.items.size()) return;
  DBNamesListBox.selected = index;
  F2Open_enabled = true;
}

// Forward with nothing selected returns Ok and changes nothing, so the window stays shown.
Status TForm2::F2OpenClick() {
  const std::string* name = DBNamesListBox.Selection();
  if (name == nullptr) return Status::Ok();
  return OpenDatabase(*name);
}

Status TForm2::OpenDatabase(const std::string& database) {
  // The table list comes first: a database that cannot be opened (or a login cancelled)
  // leaves both windows as they were.
  std::vector<std::string> tables;
  Status st = set_.data.ListTables(database, &tables);
  if (!st.ok()) return st;
  // The database is recorded only after its tables were listed. TForm3's grids and F3OpenBClick
  // read choices.database.
  set_.choices.database = database;
  TForm3& f3 = *set_.form3;
  f3.NamesListBox.Fill(std::move(tables));
  f3.height = TForm3::kHeight;
  visible = false;
  f3.visible = true;
  return Status::Ok();
}

void TForm2::F2CloseClick() {
  visible = false;
  set_.closed = true;
}

// ---- TForm3 ----

const char TForm3::kCaption[] = "TALVO Database Import Utility - Select Tables";
const char TForm3::kShowTable[] = "Show Table";
const char TForm3::kHideTable[] = "Hide Table";

// Out-of-range indexes are ignored, as in TForm2. A valid click enables Show Table even when the
// grid is hidden.
Status TForm3::NamesListBoxClick(int index) {
  if (index < 0 || static_cast<size_t>(index) >= NamesListBox.items.size()) return Status::Ok();
  NamesListBox.selected = index;
  TableB_enabled = true;
  if (!grid_shown) return Status::Ok();
  // The grid follows the selection: it shows the newly clicked table.
  std::unique_ptr<TableBrowser> table;
  // On failure the error is returned and the grid keeps the table it showed, but the list
  // selection has already moved to the new item.
  Status st = TableBrowser::Open(set_.data, set_.choices.database, NamesListBox.items[index], &table);
  if (!st.ok()) return st;
  DBGrid1.Connect(std::move(table));
  return Status::Ok();
}

// Only the class table enables Forward. The relation, attribute and operation tables are optional,
// and a later pick overwrites an earlier one.
void TForm3::ClassTBClick() {
  if (const std::string* t = NamesListBox.Selection()) {
    CTE = *t;
    F3OpenB_enabled = true;
  }
}

void TForm3::RelTBClick() {
  if (const std::string* t = NamesListBox.Selection()) RTE = *t;
}

void TForm3::AtrTBClick() {
  if (const std::string* t = NamesListBox.Selection()) ATE = *t;
}

void TForm3::OpTBClick() {
  if (const std::string* t = NamesListBox.Selection()) OTE = *t;
}

// Shared by Hide Table and Back. The grid's connected table is left in place; only its visibility,
// the caption and the window height change.
void TForm3::HideGrid() {
  grid_shown = false;
  TableB_caption = kShowTable;
  DBGrid1.visible = false;
  DBGrid1.enabled = false;
  height = kHeight;
}

// A toggle: a press while the grid is shown, or with nothing selected, hides it. Otherwise the
// table is opened first, and the window changes only if that succeeds.
Status TForm3::TableBClick() {
  const std::string* t = NamesListBox.Selection();
  if (grid_shown || t == nullptr) {
    HideGrid();
    return Status::Ok();
  }
  std::unique_ptr<TableBrowser> table;
  Status st = TableBrowser::Open(set_.data, set_.choices.database, *t, &table);
  if (!st.ok()) return st;
  grid_shown = true;
  TableB_caption = kHideTable;
  height = kGridHeight;
  DBGrid1.visible = true;
  DBGrid1.enabled = true;
  DBGrid1.Connect(std::move(table));
  return Status::Ok();
}

Status TForm3::F3OpenBClick() {
  if (CTE.empty()) return Status::Ok();
  Choices& c = set_.choices;
  TForm1& f1 = *set_.form1;
  // Open every chosen table before anything changes, so a table that cannot be opened leaves
  // the choices and both windows as they were.
  struct Opening {
    Tab tab;
    std::string table;
    std::vector<std::string> fields;
  };
  // The class table comes first, and an optional table joins only when chosen. For classes plus
  // attrs the list is {Classes, Attributes}.
  std::vector<Opening> open = {{kClassesTab, CTE, {}}};
  if (!RTE.empty()) open.push_back({kRelationsTab, RTE, {}});
  if (!ATE.empty()) open.push_back({kAttributesTab, ATE, {}});
  if (!OTE.empty()) open.push_back({kOperationsTab, OTE, {}});
  // The first ListFields failure returns here, before any choice or window has changed.
  for (Opening& o : open) {
    Status st = set_.data.ListFields(c.database, o.table, &o.fields);
    if (!st.ok()) return st;
  }

  c.class_table = CTE;
  c.relation_chosen = !RTE.empty();
  if (c.relation_chosen) c.relation_table = RTE;
  c.attribute_chosen = !ATE.empty();
  if (c.attribute_chosen) c.attribute_table = ATE;
  c.operation_chosen = !OTE.empty();
  if (c.operation_chosen) c.operation_table = OTE;
  // Every tab's table is switched off first, so a table chosen on an earlier Forward but dropped
  // this time does not stay active.
  for (auto& t : f1.tables) t.active = false;
  for (Opening& o : open) {
    f1.tables[o.tab] = {c.database, o.table, true};
    f1.lists[o.tab].Fill(std::move(o.fields));
    // The Classes list keeps its own enabled flag; each other chosen table's list is enabled.
    if (o.tab != kClassesTab) f1.lists[o.tab].enabled = true;
  }
  visible = false;
  f1.visible = true;
  // FormActivate reads the *_chosen flags set just above, so it must run after them.
  f1.FormActivate();
  return Status::Ok();
}

// Clearing all four table names keeps a table chosen before Back from carrying over to another
// database.
void TForm3::F3BackBClick() {
  if (grid_shown) HideGrid();
  CTE.clear();
  RTE.clear();
  ATE.clear();
  OTE.clear();
  F3OpenB_enabled = false;
  visible = false;
  set_.form2->visible = true;
}

// TForm2's close hides TForm2 and marks the set closed.
void TForm3::F3CloseBClick() {
  visible = false;
  set_.form2->F2CloseClick();
}

// ---- TForm1 ----

const char TForm1::kCaption[] = "TALVO Database Import Utility";
const char TForm1::kTabCaptions[kTabCount][12] = {"Classes", "Attributes", "Operations", "Relations"};
const char TForm1::kTabTitles[kTabCount][64] = {
    "Select Fields to be Displayed in Classes", "Select Fields to be Displayed as Attributes",
    "Select Fields to be Displayed as Operations", "Select Endpoints and Fields to be Displayed in Relations"};
const char TForm1::kRequiredNote[] = "Required Fields are Marked with (*)";
const char TForm1::kMoreOn[] = "Import Separate Class Diagrams";
const char TForm1::kMoreOff[] = "Don't Import Separate Class Diagrams";
const char TForm1::kRelationsOn[] = "Import Relations";
const char TForm1::kRelationsOff[] = "Don't Import Relations";

// Each role starts enabled unless its RoleInfo says otherwise. The captions start at separate
// diagrams off and relations on.
TForm1::TForm1(DialogSet& set) : set_(set) {
  set.form1 = this;
  for (int r = 0; r < kRoleCount; ++r) role_enabled[r] = !Info(static_cast<Role>(r)).starts_disabled;
  tab_visible.fill(true);
  show_caption.fill(TForm3::kShowTable);
  MoreClassesB_caption = kMoreOn;
  RelationsB_caption = kRelationsOff;
}

// The class name is always required, and each ID pair only when its table was chosen. The relation
// roles are required only while relations_import is on. Example: attributes chosen with ClassNameE
// and AttrIDE mapped but not AttrIDE2 gives false.
bool TForm1::RequiredFieldsSet() const {
  const Choices& c = set_.choices;
  if (!c.mapped(ClassNameE)) return false;
  if (c.attribute_chosen && (!c.mapped(AttrIDE) || !c.mapped(AttrIDE2))) return false;
  if (c.operation_chosen && (!c.mapped(OpIDE) || !c.mapped(OpIDE2))) return false;
  if (c.relations_import && (!c.mapped(RelIDE) || !c.mapped(FromE) || !c.mapped(ToE))) return false;
  return true;
}

// Hiding the active tab moves to Classes, which nothing in this file hides.
void TForm1::SetTabVisible(Tab tab, bool on) {
  tab_visible[tab] = on;
  if (!on && active_tab == tab) active_tab = kClassesTab;
}

// Runs on each Forward: the height and Import are reset, and relations_import starts again from
// whether a relation table was chosen.
void TForm1::FormActivate() {
  Choices& c = set_.choices;
  height = kHeight;
  ExportB_enabled = false;
  // Each table's tab and its key on the Classes tab follow the tables chosen this time, also
  // after Back and Forward with other tables.
  role_enabled[AttrIDE] = c.attribute_chosen;
  SetTabVisible(kAttributesTab, c.attribute_chosen);
  role_enabled[OpIDE] = c.operation_chosen;
  SetTabVisible(kOperationsTab, c.operation_chosen);
  c.relations_import = c.relation_chosen;
  RelationsB_enabled = c.relation_chosen;
  role_enabled[RelIDE] = c.relation_chosen;
  SetTabVisible(kRelationsTab, c.relation_chosen);
}

void TForm1::TabClick(Tab tab) {
  if (tab_visible[tab]) active_tab = tab;
}

void TForm1::ListClick(Tab tab, int index) {
  if (index >= 0 && static_cast<size_t>(index) < lists[tab].items.size()) lists[tab].selected = index;
}

// A disabled role or a hidden tab ignores the press. Only a required role's button can enable
// Import, and only once RequiredFieldsSet holds; nothing here disables it.
void TForm1::RoleButtonClick(Role role) {
  const RoleInfo& info = Info(role);
  if (!role_enabled[role] || !tab_visible[info.tab]) return;
  const std::string* field = lists[info.tab].Selection();
  if (field == nullptr) return;
  set_.choices.roles[role] = *field;
  if (info.required != Required::kNo && RequiredFieldsSet()) ExportB_enabled = true;
}

// Only roles with a Del button can be cleared, and Import keeps its state.
void TForm1::DelClick(Role role) {
  if (Info(role).del != nullptr) set_.choices.roles[role].clear();
}

void TForm1::MoreClassesBClick() {
  Choices& c = set_.choices;
  c.separate_diagrams = !c.separate_diagrams;
  // The caption names what the next press does: with separate diagrams on it offers to turn them
  // off.
  MoreClassesB_caption = c.separate_diagrams ? kMoreOff : kMoreOn;
}

void TForm1::RelationsBClick() {
  Choices& c = set_.choices;
  c.relations_import = !c.relations_import;
  RelationsB_caption = c.relations_import ? kRelationsOff : kRelationsOn;
  SetTabVisible(kRelationsTab, c.relations_import);
  // Relations back on require their roles again: an Import enabled without them would read
  // every relation as one from the last class to itself.
  if (!RequiredFieldsSet()) ExportB_enabled = false;
}

// One DBGrid1 serves every tab; grid_flag records which tab's table it shows.
void TForm1::HideGrid(Tab tab) {
  grid_flag[tab] = false;
  show_caption[tab] = TForm3::kShowTable;
  DBGrid1.visible = false;
  DBGrid1.enabled = false;
  height = kHeight;
}

// A field must be selected in the tab's list, but the tab's whole table is opened.
Status TForm1::ShowTableClick(Tab tab) {
  if (grid_flag[tab] || lists[tab].Selection() == nullptr) {
    HideGrid(tab);
    return Status::Ok();
  }
  std::unique_ptr<TableBrowser> table;
  Status st = TableBrowser::Open(set_.data, tables[tab].database, tables[tab].table, &table);
  if (!st.ok()) return st;
  grid_flag[tab] = true;
  show_caption[tab] = TForm3::kHideTable;
  height = kGridHeight;
  DBGrid1.visible = true;
  DBGrid1.enabled = true;
  DBGrid1.Connect(std::move(table));
  // Other tabs' flags are cleared so only this tab offers Hide. Example: Classes shown, then
  // Attributes shown, leaves Classes showing "Show Table".
  for (int t = 0; t < kTabCount; ++t) {
    if (t != tab && grid_flag[t]) {
      grid_flag[t] = false;
      show_caption[t] = TForm3::kShowTable;
    }
  }
  return Status::Ok();
}

void TForm1::BackBClick() {
  Choices& c = set_.choices;
  for (std::string& r : c.roles) r.clear();
  ExportB_enabled = false;
  // The click handlers are reused so that flags and captions reset together: separate diagrams off
  // and relations on.
  if (c.separate_diagrams) MoreClassesBClick();
  if (!c.relations_import) RelationsBClick();
  for (int t = 0; t < kTabCount; ++t)
    if (grid_flag[t]) HideGrid(static_cast<Tab>(t));
  visible = false;
  set_.form3->visible = true;
}

// All three windows are hidden, and the set is marked closed through TForm2.
void TForm1::CloseBClick() {
  visible = false;
  set_.form3->visible = false;
  set_.form2->F2CloseClick();
}

Status TForm1::ExportBClick() {
  // One import per load: a press queued behind the first would read the tables again and
  // write the next diagram over the main one.
  if (set_.ended() || !ExportB_enabled || !RequiredFieldsSet() || !set_.import) return Status::Ok();
  // The import's own status is passed to the caller.
  return set_.import();
}

}  // namespace talvo::dbclimp
