// The host's call protocol: DBGetNext, ShowProgr, the import sequence and ReleaseRecords.
#include <gtest/gtest.h>

#include "dbclimp/messages.h"
#include "dbclimp/test_harness.h"

namespace talvo::dbclimp {
namespace {

using testing::Harness;

struct Protocol : Harness {
  explicit Protocol(int classes = 3) {
    auto& t = data.AddTable("orders", "classes", {"name"});
    for (int i = 0; i < classes; ++i) t.rows.push_back({"Class " + std::to_string(i)});
  }
  // The user picks the class table, maps its name and presses Import (and maybe separate diagrams).
  void ImportOnFirstCall(bool separate) {
    ui.script = [this, separate] {
      Library& l = lib;
      ASSERT_TRUE(l.form2.DBNamesListBox.Select("orders"));
      l.form2.DBNamesListBoxClick(l.form2.DBNamesListBox.selected);
      ASSERT_TRUE(l.form2.F2OpenClick().ok());
      ASSERT_TRUE(l.form3.NamesListBox.Select("classes"));
      ASSERT_TRUE(l.form3.NamesListBoxClick(l.form3.NamesListBox.selected).ok());
      l.form3.ClassTBClick();
      ASSERT_TRUE(l.form3.F3OpenBClick().ok());
      if (separate) l.form1.MoreClassesBClick();
      ASSERT_TRUE(l.form1.lists[kClassesTab].Select("name"));
      l.form1.RoleButtonClick(ClassNameE);
      ASSERT_TRUE(l.form1.ExportBClick().ok());
      EXPECT_TRUE(l.set.terminated);
    };
  }
  // Calls as the host does until the integer is 0; returns the number of calls that left 1.
  int RunProtocol() {
    int32_t result = 0;
    int ones = 0;
    lib.DBGetNext(&result);
    while (result == 1 && ones < 10000) {
      ++ones;
      EXPECT_EQ(lib.form4.visible, true);
      lib.DBGetNext(&result);
    }
    return ones;
  }
};

TEST(DBGetNext, ClosedAtOnce) {
  Protocol p;
  p.ui.script = [&] { p.lib.form2.F2CloseClick(); };
  int32_t result = 7;  // whatever the caller preset stays
  p.lib.DBGetNext(&result);
  EXPECT_EQ(result, 7);
  EXPECT_EQ(p.ui.runs, 1);
  EXPECT_EQ(p.Diagram(), "");
  EXPECT_TRUE(p.boxes.shown.empty());
  // A call after the dialogs were closed writes nothing and answers 0.
  p.lib.DBGetNext(&result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(p.Diagram(), "");
  EXPECT_EQ(p.ui.runs, 1);
}

TEST(DBGetNext, ImportWithoutSeparateDiagrams) {
  for (int classes : {0, 3}) {
    Protocol p(classes);
    p.ImportOnFirstCall(false);
    EXPECT_EQ(p.RunProtocol(), 1);
    EXPECT_NE(p.Diagram().find("NAME=Diagram_0_Main"), std::string::npos);
    EXPECT_FALSE(p.lib.form4.visible);
    EXPECT_FALSE(p.lib.exporter.holds_records());
    // The dialogs went out of sight with the import.
    EXPECT_FALSE(p.lib.form1.visible || p.lib.form2.visible || p.lib.form3.visible);
  }
}

// A press of Import that comes while the import runs (delivered by a warning box's loop) or
// after it (queued behind the first) starts nothing: it read the tables again and wrote the
// next diagram, so the host was told 0 or lost the main diagram.
TEST(DBGetNext, SecondImportPressStartsNothing) {
  for (bool separate : {false, true}) {
    for (bool during : {false, true}) {
      Protocol p(3);
      p.ImportOnFirstCall(separate);
      auto first = p.ui.script;
      p.ui.script = [&] {
        if (during) p.ui.on_progress = [&] { EXPECT_TRUE(p.lib.form1.ExportBClick().ok()); };
        first();
        p.ui.on_progress = nullptr;
        ASSERT_TRUE(p.lib.form1.ExportBClick().ok());
      };
      int32_t result = 0;
      p.lib.DBGetNext(&result);
      EXPECT_EQ(result, 1);
      EXPECT_NE(p.Diagram().find("NAME=Diagram_0_Main"), std::string::npos) << separate << during;
      int ones = 1;
      while (result == 1 && ones < 10) {
        p.lib.DBGetNext(&result);
        ones += result;
      }
      EXPECT_EQ(ones, separate ? 4 : 1);
    }
  }
}

TEST(DBGetNext, SeparateDiagramsOnePerClass) {
  Protocol p(5);
  p.ImportOnFirstCall(true);
  EXPECT_EQ(p.RunProtocol(), 6);
  EXPECT_EQ(p.lib.form4.position, (std::array<int, 3>{80, 0, 100}));
  EXPECT_FALSE(p.lib.form4.visible);
  // Later calls are outside the protocol: they answer 0 and release nothing again.
  int changes = p.ui.progress_changes;
  int32_t result = 1;
  p.lib.DBGetNext(&result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(p.ui.progress_changes, changes);
}

TEST(DBGetNext, LibraryUnderAnotherName) {
  Protocol p;
  p.work.found = false;
  p.ImportOnFirstCall(false);
  int32_t result = 0;
  p.lib.DBGetNext(&result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(p.Boxes(), (std::vector<std::string>{E6004Text(), E6004Text()}));
  EXPECT_FALSE(p.lib.exporter.holds_records());
  EXPECT_FALSE(p.lib.form4.visible);
  EXPECT_EQ(p.Diagram(), "");
}

TEST(DBGetNext, ImportFailureKeepsTheDialogs) {
  Protocol p;
  p.ui.script = [&] {
    Library& l = p.lib;
    ASSERT_TRUE(l.form2.OpenDatabase("orders").ok());
    ASSERT_TRUE(l.form3.NamesListBox.Select("classes"));
    l.form3.ClassTBClick();
    ASSERT_TRUE(l.form3.F3OpenBClick().ok());
    ASSERT_TRUE(l.form1.lists[kClassesTab].Select("name"));
    l.form1.RoleButtonClick(ClassNameE);
    p.data.broken_tables.insert("classes");
    EXPECT_FALSE(l.form1.ExportBClick().ok());
    EXPECT_FALSE(l.set.ended());
    EXPECT_TRUE(l.form1.visible);
    // Pressed again once the table can be read, the import goes through.
    p.data.broken_tables.clear();
    EXPECT_TRUE(l.form1.ExportBClick().ok());
  };
  int32_t result = 0;
  p.lib.DBGetNext(&result);
  EXPECT_EQ(result, 1);
}

TEST(ShowProgr, FirstCallShowsLaterCallsSetBars) {
  Protocol p;
  p.lib.ShowProgr(2, 50);  // the very first call only brings the window up
  EXPECT_TRUE(p.lib.form4.visible);
  EXPECT_EQ(p.lib.form4.position, (std::array<int, 3>{0, 0, 0}));
  p.lib.ShowProgr(1, 10);
  p.lib.ShowProgr(2, 20);
  p.lib.ShowProgr(3, 30);
  p.lib.ShowProgr(4, 40);
  p.lib.ShowProgr(0, 50);
  EXPECT_EQ(p.lib.form4.position, (std::array<int, 3>{10, 20, 30}));
  EXPECT_EQ(p.lib.progress_calls, 6);
}

// While a locked database is waited for, the progress window says so: brought up for the wait
// in the dialogs, kept up during the import.
TEST(Busy, TheProgressWindowSaysSo) {
  for (bool importing : {false, true}) {
    Protocol p;
    if (importing) p.lib.ShowProgr(0, 0);
    int changes = p.ui.progress_changes;
    p.lib.Busy(0, 30);
    p.lib.Busy(2, 30);
    EXPECT_TRUE(p.lib.form4.visible);
    EXPECT_EQ(p.lib.form4.status, "The database is locked by another program. Waiting: 2 of at most 30 seconds.");
    p.lib.BusyOver();
    EXPECT_EQ(p.lib.form4.visible, importing);
    EXPECT_EQ(p.lib.form4.status, "");
    EXPECT_EQ(p.ui.progress_changes, changes + 3);
  }
}

// A diagram that memory cannot hold ends the import: E6006 and 0, not 1 with the old file.
TEST(DBGetNext, DiagramLargerThanMemoryEndsTheImport) {
  for (int failing_call : {1, 3}) {
    Protocol p(5);
    p.ImportOnFirstCall(true);
    int32_t result = 0;
    int ones = 0;
    for (int call = 1; call <= 10; ++call) {
      p.fs.out_of_memory = call == failing_call;
      p.lib.DBGetNext(&result);
      if (result != 1) break;
      ++ones;
    }
    EXPECT_EQ(ones, failing_call - 1);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(p.boxes.shown.size(), 1u);
    EXPECT_EQ(p.boxes.shown[0].text, E6006Text("The diagram is larger than the memory the import can use."));
    EXPECT_FALSE(p.lib.exporter.holds_records());
    EXPECT_FALSE(p.lib.form4.visible);
  }
}

TEST(DBGetNext, FirstCallMakesTheLibraryFolderCurrentOnce) {
  Protocol p;
  p.work.settable = false;
  p.ui.script = [&] { p.lib.form2.F2CloseClick(); };
  int32_t result = 0;
  p.lib.DBGetNext(&result);
  EXPECT_EQ(p.Boxes(), std::vector<std::string>{E6005Text()});
  EXPECT_EQ(p.ui.runs, 1);  // the dialogs come up all the same
}

}  // namespace
}  // namespace talvo::dbclimp
