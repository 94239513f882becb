// The three dialogs' behaviour on a fake database.
#include <gtest/gtest.h>

#include <algorithm>

#include "dbclimp/test_harness.h"

namespace talvo::dbclimp {
namespace {

using testing::Harness;
using testing::HeapInUse;

struct Dialogs : Harness {
  TForm2& f2 = lib.form2;
  TForm3& f3 = lib.form3;
  TForm1& f1 = lib.form1;

  Dialogs() {
    data.AddTable("orders", "classes", {"name", "akey", "okey", "rkey"}).rows = {{"A", "1", "1", "a"}};
    data.AddTable("orders", "attrs", {"key", "name"}).rows = {{"1", "x"}};
    data.AddTable("orders", "ops", {"key", "name"}).rows = {{"1", "run"}};
    data.AddTable("orders", "rels", {"from", "to"}).rows = {{"a", "a"}};
    data.AddTable("billing", "invoices", {"number"});
    data.databases["secure"].needs_login = true;
    data.AddTable("secure", "secrets", {"x"});
    EXPECT_TRUE(f2.FormCreate().ok());
  }
  void Open(const std::string& database) {
    ASSERT_TRUE(f2.DBNamesListBox.Select(database));
    f2.DBNamesListBoxClick(f2.DBNamesListBox.selected);
    ASSERT_TRUE(f2.F2OpenClick().ok());
  }
  void Pick(const std::string& table, void (TForm3::*button)()) {
    ASSERT_TRUE(f3.NamesListBox.Select(table)) << table;
    ASSERT_TRUE(f3.NamesListBoxClick(f3.NamesListBox.selected).ok());
    (f3.*button)();
  }
  // The database "orders" with the given optional tables, then Forward.
  void Forward(bool attrs, bool ops, bool rels) {
    Open("orders");
    Pick("classes", &TForm3::ClassTBClick);
    if (rels) Pick("rels", &TForm3::RelTBClick);
    if (attrs) Pick("attrs", &TForm3::AtrTBClick);
    if (ops) Pick("ops", &TForm3::OpTBClick);
    ASSERT_TRUE(f3.F3OpenBClick().ok());
  }
  void MapRole(Role r, const std::string& field) {
    Tab t = Info(r).tab;
    ASSERT_TRUE(f1.lists[t].Select(field)) << field;
    f1.ListClick(t, f1.lists[t].selected);
    f1.RoleButtonClick(r);
  }
};

TEST(DatabaseSelection, ListForwardAndLogin) {
  Dialogs d;
  EXPECT_EQ(d.f2.DBNamesListBox.items, (std::vector<std::string>{"billing", "orders", "secure"}));
  EXPECT_TRUE(d.f2.visible);
  EXPECT_FALSE(d.f2.F2Open_enabled);
  ASSERT_TRUE(d.f2.F2OpenClick().ok());  // nothing selected: nothing happens
  EXPECT_TRUE(d.f2.visible);
  EXPECT_FALSE(d.f3.visible);

  // A login that is cancelled: the error comes back and both windows stay as they were.
  d.data.set_prompt_window(0x1234);
  d.data.login_answer = false;
  ASSERT_TRUE(d.f2.DBNamesListBox.Select("secure"));
  d.f2.DBNamesListBoxClick(d.f2.DBNamesListBox.selected);
  EXPECT_TRUE(d.f2.F2Open_enabled);
  EXPECT_FALSE(d.f2.F2OpenClick().ok());
  EXPECT_EQ(d.data.prompts, std::vector<uintptr_t>{0x1234});
  EXPECT_TRUE(d.f2.visible);
  EXPECT_FALSE(d.f3.visible);
  EXPECT_EQ(d.lib.choices.database, "");

  d.data.login_answer = true;
  ASSERT_TRUE(d.f2.F2OpenClick().ok());
  EXPECT_FALSE(d.f2.visible);
  EXPECT_TRUE(d.f3.visible);
  EXPECT_EQ(d.f3.height, 275);
  EXPECT_EQ(d.f3.NamesListBox.items, std::vector<std::string>{"secrets"});
  EXPECT_EQ(d.lib.choices.database, "secure");
}

TEST(TableSelection, ChoosingAndDeletingTables) {
  Dialogs d;
  d.Open("orders");
  EXPECT_EQ(d.f3.NamesListBox.items, (std::vector<std::string>{"attrs", "classes", "ops", "rels"}));
  EXPECT_FALSE(d.f3.F3OpenB_enabled);
  EXPECT_FALSE(d.f3.TableB_enabled);
  d.f3.ClassTBClick();  // nothing selected
  EXPECT_EQ(d.f3.CTE, "");
  d.Pick("classes", &TForm3::ClassTBClick);
  EXPECT_TRUE(d.f3.TableB_enabled);
  EXPECT_TRUE(d.f3.F3OpenB_enabled);
  d.Pick("rels", &TForm3::RelTBClick);
  d.Pick("attrs", &TForm3::AtrTBClick);
  d.Pick("ops", &TForm3::OpTBClick);
  EXPECT_EQ(d.f3.CTE + d.f3.RTE + d.f3.ATE + d.f3.OTE, "classesrelsattrsops");
  d.f3.DelATBClick();
  ASSERT_TRUE(d.f3.F3OpenBClick().ok());
  const Choices& c = d.lib.choices;
  EXPECT_TRUE(c.relation_chosen && c.operation_chosen);
  EXPECT_FALSE(c.attribute_chosen);
  EXPECT_FALSE(d.f3.visible);
  EXPECT_TRUE(d.f1.visible);
  EXPECT_FALSE(d.f1.tab_visible[kAttributesTab]);
  EXPECT_TRUE(d.f1.tab_visible[kOperationsTab] && d.f1.tab_visible[kRelationsTab]);
  EXPECT_EQ(d.f1.lists[kClassesTab].items, (std::vector<std::string>{"name", "akey", "okey", "rkey"}));
  EXPECT_EQ(d.f1.lists[kRelationsTab].items, (std::vector<std::string>{"from", "to"}));
}

// A grid scrolled to the end of a large table keeps only the rows read last (all of them took
// 20 MB here; a large table took more than the host's process has). A row before them is read
// again from the start.
TEST(TableSelection, GridKeepsTheRowsReadLast) {
  FakeDataAccess data;
  auto& t = data.AddTable("orders", "big", {"n", "text"});
  for (int i = 0; i < 20000; ++i) t.rows.push_back({std::to_string(i), std::string(1000, static_cast<char>('a' + i % 26))});
  std::unique_ptr<TableBrowser> grid;
  ASSERT_TRUE(TableBrowser::Open(data, "orders", "big", &grid).ok());
  const size_t before = HeapInUse();
  EXPECT_EQ(grid->Row(19999)[0], "19999");
  const size_t after = HeapInUse();
  EXPECT_LT(after - std::min(after, before), size_t{4} << 20);
  for (int64_t row : {19998, 0, 1, 15000, 14000, 14001, 19999}) {
    const std::vector<std::string>& r = grid->Row(row);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], std::to_string(row));
    EXPECT_EQ(r[1], std::string(1000, static_cast<char>('a' + row % 26)));
  }
  EXPECT_TRUE(grid->Row(20000).empty());
  EXPECT_TRUE(grid->error().ok());
  // The table is gone when a row must be read again: the error, and an empty row.
  data.broken_tables.insert("big");
  EXPECT_TRUE(grid->Row(0).empty());
  EXPECT_FALSE(grid->error().ok());
}

TEST(TableSelection, Grid) {
  Dialogs d;
  d.Open("orders");
  ASSERT_TRUE(d.f3.TableBClick().ok());  // no table selected: the grid stays hidden
  EXPECT_FALSE(d.f3.grid_shown || d.f3.DBGrid1.visible);
  EXPECT_EQ(d.f3.height, 275);

  d.Pick("classes", &TForm3::ClassTBClick);
  ASSERT_TRUE(d.f3.TableBClick().ok());
  EXPECT_TRUE(d.f3.grid_shown && d.f3.DBGrid1.visible && d.f3.DBGrid1.enabled);
  EXPECT_EQ(d.f3.TableB_caption, "Hide Table");
  EXPECT_EQ(d.f3.height, 500);
  ASSERT_TRUE(d.f3.DBGrid1.table);
  EXPECT_EQ(d.f3.DBGrid1.table->table(), "classes");
  EXPECT_EQ(d.f3.DBGrid1.table->row_count(), 1);
  EXPECT_EQ(d.f3.DBGrid1.table->Row(0), (std::vector<std::string>{"A", "1", "1", "a"}));
  EXPECT_TRUE(d.f3.DBGrid1.table->Row(1).empty());

  // Another table clicked while the grid is shown: the grid shows it at once.
  ASSERT_TRUE(d.f3.NamesListBox.Select("ops"));
  ASSERT_TRUE(d.f3.NamesListBoxClick(d.f3.NamesListBox.selected).ok());
  EXPECT_EQ(d.f3.DBGrid1.table->table(), "ops");
  EXPECT_TRUE(d.f3.grid_shown);

  // A table that cannot be opened: the error, and the grid keeps the table it showed.
  d.data.broken_tables.insert("rels");
  ASSERT_TRUE(d.f3.NamesListBox.Select("rels"));
  EXPECT_FALSE(d.f3.NamesListBoxClick(d.f3.NamesListBox.selected).ok());
  EXPECT_EQ(d.f3.DBGrid1.table->table(), "ops");

  ASSERT_TRUE(d.f3.TableBClick().ok());  // Hide Table
  EXPECT_FALSE(d.f3.grid_shown || d.f3.DBGrid1.visible || d.f3.DBGrid1.enabled);
  EXPECT_EQ(d.f3.TableB_caption, "Show Table");
  EXPECT_EQ(d.f3.height, 275);
}

TEST(TableSelection, BackAndAnotherDatabase) {
  Dialogs d;
  d.Open("orders");
  d.Pick("classes", &TForm3::ClassTBClick);
  d.Pick("attrs", &TForm3::AtrTBClick);
  ASSERT_TRUE(d.f3.TableBClick().ok());
  d.f3.F3BackBClick();
  EXPECT_FALSE(d.f3.grid_shown);
  EXPECT_EQ(d.f3.height, 275);
  EXPECT_EQ(d.f3.CTE + d.f3.ATE, "");
  EXPECT_FALSE(d.f3.F3OpenB_enabled);
  EXPECT_FALSE(d.f3.visible);
  EXPECT_TRUE(d.f2.visible);
  EXPECT_EQ(d.f2.DBNamesListBox.items.size(), 3u);

  d.Open("billing");
  EXPECT_EQ(d.f3.NamesListBox.items, std::vector<std::string>{"invoices"});
  d.Pick("invoices", &TForm3::ClassTBClick);
  ASSERT_TRUE(d.f3.F3OpenBClick().ok());
  EXPECT_FALSE(d.lib.choices.attribute_chosen);  // chosen before Back: no part any more
  EXPECT_EQ(d.lib.choices.class_table, "invoices");
}

TEST(TableSelection, ForwardWithATableThatCannotBeOpened) {
  Dialogs d;
  d.Open("orders");
  d.Pick("classes", &TForm3::ClassTBClick);
  d.Pick("attrs", &TForm3::AtrTBClick);
  d.data.broken_tables.insert("attrs");
  EXPECT_FALSE(d.f3.F3OpenBClick().ok());
  EXPECT_TRUE(d.f3.visible);
  EXPECT_FALSE(d.f1.visible);
  EXPECT_EQ(d.lib.choices.class_table, "");
}

TEST(MappingDialog, ClassTableOnly) {
  Dialogs d;
  d.Forward(false, false, false);
  EXPECT_EQ(d.f1.tab_visible, (std::array<bool, kTabCount>{true, false, false, false}));
  EXPECT_FALSE(d.f1.RelationsB_enabled);
  EXPECT_FALSE(d.lib.choices.relations_import);
  EXPECT_FALSE(d.f1.role_enabled[AttrIDE] || d.f1.role_enabled[OpIDE] || d.f1.role_enabled[RelIDE]);
  EXPECT_FALSE(d.f1.ExportB_enabled);
  EXPECT_EQ(d.f1.height, 350);
  d.f1.RoleButtonClick(ClassNameE);  // no field selected
  EXPECT_EQ(d.f1.RoleText(ClassNameE), "");
  d.MapRole(ClassNameE, "name");
  EXPECT_EQ(d.f1.RoleText(ClassNameE), "name");
  EXPECT_TRUE(d.f1.ExportB_enabled);
}

// When Import becomes enabled: only a required role's button enables it, and only when every
// required role of the chosen tables is mapped.
TEST(MappingDialog, RequiredRoles) {
  Dialogs d;
  d.Forward(true, true, true);
  EXPECT_TRUE(d.lib.choices.relations_import);
  EXPECT_TRUE(d.f1.RelationsB_enabled);
  EXPECT_TRUE(d.f1.role_enabled[AttrIDE] && d.f1.role_enabled[OpIDE] && d.f1.role_enabled[RelIDE]);
  struct Step {
    Role role;
    const char* field;
    bool enabled_after;
  } steps[] = {
      {ClassNameE, "name", false}, {AttrIDE, "akey", false}, {AttrIDE2, "key", false}, {AttrNameE, "name", false},
      {OpIDE, "okey", false},      {OpIDE2, "key", false},   {RelIDE, "rkey", false}, {FromE, "from", false},
      {ToE, "to", true},
  };
  for (const Step& s : steps) {
    d.MapRole(s.role, s.field);
    EXPECT_EQ(d.f1.ExportB_enabled, s.enabled_after) << Info(s.role).field;
  }
  // No click disables Import, not even a Del.
  d.f1.DelClick(AttrNameE);
  d.f1.DelClick(ClassNameE);  // a required role has no Del button
  EXPECT_EQ(d.f1.RoleText(AttrNameE), "");
  EXPECT_EQ(d.f1.RoleText(ClassNameE), "name");
  EXPECT_TRUE(d.f1.ExportB_enabled);
}

TEST(MappingDialog, RelationsSwitchedOff) {
  Dialogs d;
  d.Forward(false, false, true);
  d.MapRole(ClassNameE, "name");
  EXPECT_FALSE(d.f1.ExportB_enabled);
  d.f1.RelationsBClick();
  EXPECT_FALSE(d.lib.choices.relations_import);
  EXPECT_EQ(d.f1.RelationsB_caption, "Import Relations");
  EXPECT_FALSE(d.f1.tab_visible[kRelationsTab]);
  EXPECT_FALSE(d.f1.ExportB_enabled);  // switching off does not itself enable Import
  d.MapRole(FromE, "from");            // the Relations tab is hidden: its buttons do nothing
  EXPECT_EQ(d.f1.RoleText(FromE), "");
  d.MapRole(ClassNameE, "name");
  EXPECT_TRUE(d.f1.ExportB_enabled);
  d.f1.RelationsBClick();
  EXPECT_TRUE(d.lib.choices.relations_import);
  EXPECT_EQ(d.f1.RelationsB_caption, "Don't Import Relations");
  EXPECT_TRUE(d.f1.tab_visible[kRelationsTab]);
  // Relations on again require their roles again: Import goes off, and a press of it (Enter on
  // the default button reaches it all the same) starts nothing.
  EXPECT_FALSE(d.f1.ExportB_enabled);
  int imports = 0;
  d.lib.set.import = [&] {
    ++imports;
    return Status::Ok();
  };
  d.f1.ExportB_enabled = true;
  ASSERT_TRUE(d.f1.ExportBClick().ok());
  EXPECT_EQ(imports, 0);
  d.f1.ExportB_enabled = false;
  for (auto [role, field] : {std::pair{RelIDE, "rkey"}, {FromE, "from"}, {ToE, "to"}}) d.MapRole(role, field);
  EXPECT_TRUE(d.f1.ExportB_enabled);
  ASSERT_TRUE(d.f1.ExportBClick().ok());
  EXPECT_EQ(imports, 1);
}

TEST(MappingDialog, SeparateDiagramsCaption) {
  Dialogs d;
  d.Forward(false, false, false);
  EXPECT_EQ(d.f1.MoreClassesB_caption, "Import Separate Class Diagrams");
  d.f1.MoreClassesBClick();
  EXPECT_TRUE(d.lib.choices.separate_diagrams);
  EXPECT_EQ(d.f1.MoreClassesB_caption, "Don't Import Separate Class Diagrams");
  d.f1.MoreClassesBClick();
  EXPECT_FALSE(d.lib.choices.separate_diagrams);
  EXPECT_EQ(d.f1.MoreClassesB_caption, "Import Separate Class Diagrams");
}

TEST(MappingDialog, SharedGrid) {
  Dialogs d;
  d.Forward(true, false, false);
  ASSERT_TRUE(d.f1.ShowTableClick(kClassesTab).ok());  // no field selected: stays hidden
  EXPECT_FALSE(d.f1.DBGrid1.visible);
  EXPECT_EQ(d.f1.height, 350);

  ASSERT_TRUE(d.f1.lists[kClassesTab].Select("name"));
  ASSERT_TRUE(d.f1.ShowTableClick(kClassesTab).ok());
  EXPECT_TRUE(d.f1.DBGrid1.visible && d.f1.DBGrid1.enabled);
  EXPECT_EQ(d.f1.height, 530);
  EXPECT_EQ(d.f1.show_caption[kClassesTab], "Hide Table");
  EXPECT_EQ(d.f1.DBGrid1.table->table(), "classes");

  ASSERT_TRUE(d.f1.lists[kAttributesTab].Select("key"));
  ASSERT_TRUE(d.f1.ShowTableClick(kAttributesTab).ok());
  EXPECT_TRUE(d.f1.DBGrid1.visible);
  EXPECT_EQ(d.f1.DBGrid1.table->table(), "attrs");
  EXPECT_EQ(d.f1.show_caption[kAttributesTab], "Hide Table");
  EXPECT_EQ(d.f1.show_caption[kClassesTab], "Show Table");
  EXPECT_FALSE(d.f1.grid_flag[kClassesTab]);

  ASSERT_TRUE(d.f1.ShowTableClick(kAttributesTab).ok());
  EXPECT_FALSE(d.f1.DBGrid1.visible || d.f1.DBGrid1.enabled);
  EXPECT_EQ(d.f1.height, 350);
}

TEST(MappingDialog, BackAndForwardAgain) {
  Dialogs d;
  d.Forward(true, false, true);
  d.MapRole(ClassNameE, "name");
  d.MapRole(AttrIDE, "akey");
  d.MapRole(AttrIDE2, "key");
  d.MapRole(RelIDE, "rkey");
  d.MapRole(FromE, "from");
  d.MapRole(ToE, "to");
  ASSERT_TRUE(d.f1.ExportB_enabled);
  d.f1.MoreClassesBClick();
  ASSERT_TRUE(d.f1.lists[kClassesTab].Select("name"));
  ASSERT_TRUE(d.f1.ShowTableClick(kClassesTab).ok());

  d.f1.BackBClick();
  for (int r = 0; r < kRoleCount; ++r) EXPECT_EQ(d.f1.RoleText(static_cast<Role>(r)), "");
  EXPECT_FALSE(d.f1.ExportB_enabled);
  EXPECT_FALSE(d.lib.choices.separate_diagrams);
  EXPECT_FALSE(d.f1.DBGrid1.visible);
  EXPECT_FALSE(d.f1.visible);
  EXPECT_TRUE(d.f3.visible);

  // Forward again without the relation table: relations off, their tab hidden, not required.
  d.f3.DelRBClick();
  ASSERT_TRUE(d.f3.F3OpenBClick().ok());
  EXPECT_FALSE(d.lib.choices.relations_import);
  EXPECT_FALSE(d.f1.tab_visible[kRelationsTab]);
  EXPECT_FALSE(d.f1.ExportB_enabled);
  d.MapRole(ClassNameE, "name");
  d.MapRole(AttrIDE, "akey");
  d.MapRole(AttrIDE2, "key");
  EXPECT_TRUE(d.f1.ExportB_enabled);

  // Back, then Forward without the attribute table and once more with it: the Attributes tab
  // and its key follow the tables chosen each time.
  d.f1.BackBClick();
  d.f3.DelATBClick();
  ASSERT_TRUE(d.f3.F3OpenBClick().ok());
  EXPECT_FALSE(d.f1.tab_visible[kAttributesTab]);
  EXPECT_FALSE(d.f1.role_enabled[AttrIDE]);
  d.f1.BackBClick();
  d.Pick("attrs", &TForm3::AtrTBClick);
  ASSERT_TRUE(d.f3.F3OpenBClick().ok());
  EXPECT_TRUE(d.f1.tab_visible[kAttributesTab]);
  EXPECT_TRUE(d.f1.role_enabled[AttrIDE]);
}

TEST(Dialogs, CloseButtonsEndTheDialogs) {
  for (int which = 0; which < 3; ++which) {
    Dialogs d;
    d.Forward(false, false, false);
    if (which == 0) {
      d.f1.CloseBClick();
    } else if (which == 1) {
      d.f1.BackBClick();
      d.f3.F3CloseBClick();
    } else {
      d.f1.BackBClick();
      d.f3.F3BackBClick();
      d.f2.F2CloseClick();
    }
    EXPECT_TRUE(d.lib.set.closed);
    EXPECT_FALSE(d.f1.visible || d.f2.visible || d.f3.visible);
  }
}

TEST(Dialogs, HelpButtons) {
  Dialogs d;
  d.f2.Button1Click();
  d.f3.HelpBClick();
  d.f1.HelpBClick();
  EXPECT_EQ(d.help.calls, std::vector<std::string>(3, "RIMBO.HLP 3 8888"));
}

}  // namespace
}  // namespace talvo::dbclimp
