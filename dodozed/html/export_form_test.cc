/*
 * Drives THTMLexportForm headless over an in-memory file system, a fake shell that records opened
 * paths instead of launching them, and a fake message box that records every box shown. The
 * fixture builds a model named Orders with two diagrams, one of type 13, which has no type text,
 * plus an empty dgrs folder under the host folder. The tests check the ini round trip, that
 * FormShow replaces a typed title, that a failed export never opens the front page, and that a
 * write failing at any point of a small export ends in an error box without leaving a generated
 * page half written.
 */
#include "dodozed/html/export_form.h"

#include <gtest/gtest.h>

#include "common/messagebox.h"
#include "dodozed/core/type_texts.h"
#include "dodozed/html/host_pages.h"
#include "dodozed/html/model_snapshot.h"
#include "dodozed/html/test_fixture.h"

namespace talvo::html {
namespace {

// Copies through a RecursiveCopier over the same file system, so copied files land where the test
// reads them back.
class FakeShell : public ShellPort {
 public:
  explicit FakeShell(FileSystem& fs) : copier(fs) {}
  FolderCopier& Copier() override { return copier; }
  void OpenDocument(const std::string& path) override { opened.push_back(path); }
  RecursiveCopier copier;
  std::vector<std::string> opened;
};

struct FormFixture : ::testing::Test {
  void SetUp() override {
    dodozed::LoadTypeTexts();
    // Unknown-type reports go to this fixture's box; TearDown clears the hook so no later test
    // reports into a destroyed fake.
    dodozed::SetTypeTextMessageBox(&box);
    testing::InstallProgramFolder(fs);
    data.ModelData.SetModelName("Orders");
    data.ModelData.SetModelPath("C:\\models\\orders");
    data.ModelData.SetHtmlFolder("C:\\host");
    dodozed::DiagramRecord r;
    r.ISN = 100100;
    r.DiagramType = 14;
    r.SubType = 1;
    r.ParentISN = 1;
    data.ModelData.AddDiagram(r);
    r.ISN = 100200;
    r.DiagramType = 13;  // a type without a text
    data.ModelData.AddDiagram(r);
    fs.MakeDirs("C:\\host\\dgrs");
  }
  void TearDown() override { dodozed::SetTypeTextMessageBox(nullptr); }
  // The texts of all boxes in the order they were shown.
  std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (const auto& s : box.shown) t.push_back(s.text);
    return t;
  }

  MemoryFileSystem fs;
  FakeShell shell{fs};
  FakeMessageBox box;
  FixedClock clock{DateTime{2026, 12, 13}};
  dodozed::TDataModule1 data;
  // Declared after every member it holds a reference to, so those are constructed first.
  THTMLexportForm form{data, fs, shell, box, clock, "C:\\prog"};
};

TEST_F(FormFixture, SettingsAreReadAtStartAndWrittenAtEnd) {
  ProfileIniFile own(fs, "C:\\prog\\dodozed.ini"), rimb4(fs, "C:\\prog\\rimb4.ini");
  form.LoadSettings(own, rimb4);
  // With neither ini file present, each value takes its default from HtmlExportSettings::Load.
  EXPECT_EQ(form.editTargetFolder, "");
  EXPECT_EQ(form.settings().site.maxHP, 940);
  EXPECT_EQ(form.settings().site.maxWL, 960);
  EXPECT_EQ(form.settings().site.ext, "html");
  EXPECT_EQ(form.settings().site.etc, "etc");

  // max W on P is left out of the rewritten file, so it keeps 640, which SaveSettings then writes
  // back.
  fs.Write("C:\\prog\\dodozed.ini",
           "[Export Parameters]\r\nHTML Target Folder=D:\\web\r\n[HTML Image]\r\nmax H on P=1000\r\nmax W on L=1200\r\n");
  fs.Write("C:\\prog\\rimb4.ini", "[HTML]\r\nExtension=htm\r\nDGRSFolder=pages\r\nETCFolder=nav\r\n");
  form.LoadSettings(own, rimb4);
  EXPECT_EQ(form.editTargetFolder, "D:\\web");
  EXPECT_EQ(form.settings().site.maxHP, 1000);
  EXPECT_EQ(form.settings().site.maxWL, 1200);
  EXPECT_EQ(form.settings().site.ext, "htm");
  EXPECT_EQ(form.settings().site.dgrs, "pages");
  EXPECT_EQ(form.settings().site.etc, "nav");

  // SaveSettings writes the edited field, not the value loaded from the file.
  form.editTargetFolder = "E:\\site";
  ASSERT_TRUE(form.SaveSettings(own).ok());
  EXPECT_EQ(own.ReadString("Export Parameters", "HTML Target Folder", ""), "E:\\site");
  EXPECT_EQ(own.ReadInteger("HTML Image", "max H on P", 0), 1000);
  EXPECT_EQ(own.ReadInteger("HTML Image", "max W on P", 0), 640);
}

TEST_F(FormFixture, ShowFillsTheFieldsAndReplacesATypedTitle) {
  form.editModelTitle = "typed earlier";
  form.FormShow();
  EXPECT_EQ(form.textModelName, "Orders");
  EXPECT_EQ(form.textModelPath, "C:\\models\\orders");
  EXPECT_EQ(form.editModelTitle, "Model Orders");
}

TEST_F(FormFixture, StartExportReportsAndOpensTheFrontPage) {
  ProfileIniFile own(fs, "C:\\prog\\dodozed.ini"), rimb4(fs, "C:\\prog\\rimb4.ini");
  fs.Write("C:\\prog\\rimb4.ini", "[HTML]\r\nExtension=htm\r\n");
  form.LoadSettings(own, rimb4);
  form.SetDocRefsFile("C:\\refs.txt");
  form.FormShow();

  // A blank target folder makes ExportSite fail: exactly one error box and nothing opened.
  form.editTargetFolder = "  ";
  EXPECT_FALSE(form.btnStartHTMLExportClick());
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].style, kMbOk | kMbIconError);
  EXPECT_TRUE(shell.opened.empty());

  box.shown.clear();
  // The trailing backslash is dropped, and the rimb4 file above sets the extension htm, hence the
  // opened path checked below.
  form.editTargetFolder = "C:\\site\\";
  ASSERT_TRUE(form.btnStartHTMLExportClick());
  // The unknown diagram type is reported at each look-up, and the export goes on.
  std::vector<std::string> texts = Texts();
  ASSERT_GE(texts.size(), 2u);
  // Subtype 1 is carried over from the first record, hence "13-1".
  EXPECT_EQ(texts.front(), "error: unknown diagram type: 13-1");
  EXPECT_EQ(texts.back(), "Export finished");
  EXPECT_EQ(box.shown.back().style, kMbOk | kMbIconInformation);
  EXPECT_EQ(shell.opened, std::vector<std::string>{"C:\\site\\starthere.htm"});
  std::string page;
  ASSERT_TRUE(fs.Read("C:\\site\\etc\\top.htm", &page).ok());
  EXPECT_TRUE(page.find("Model Orders") != std::string::npos);

  // A reference list that cannot be written: the export ends in an error, not in "Export finished".
  box.shown.clear();
  shell.opened.clear();
  // The site pages still write; only the reference list at the end fails.
  fs.read_only.push_back("C:\\refs.txt");
  EXPECT_FALSE(form.btnStartHTMLExportClick());
  EXPECT_EQ(box.shown.back().style, kMbOk | kMbIconError);
  EXPECT_EQ(Texts().back().rfind("The site is complete, but the document reference list could not be written.", 0), 0u);
  EXPECT_TRUE(shell.opened.empty());
}

// Every write of a small export fails in turn, as on a disk that fills up: each failure ends in
// an error box and a false result (a non-zero exit headless), never in "Export finished", and
// no page that the export makes itself is left cut short (copies are the copier's).
TEST(ExportFaultTest, EveryFailedWriteEndsInAnError) {
  dodozed::LoadTypeTexts();
  // Generated pages relative to C:\site, plus the reference list given as an absolute path.
  const char* const kPages[] = {"starthere.html",      "index.html",        "etc\\treefull.html", "etc\\treeshrt.html",
                                "etc\\top.html",       "etc\\menubar.html", "etc\\splitter.html", "etc\\dict.html",
                                "etc\\dict_n.html",    "etc\\dict_t.html",  "etc\\perflist.html", "etc\\diagramlist.html",
                                "C:\\refs.txt"};
  // Absolute paths are read as they stand; a file that cannot be read counts as "(none)".
  auto page = [](MemoryFileSystem& fs, const std::string& p) {
    std::string text;
    return fs.Read(p.rfind("C:", 0) == 0 ? p : "C:\\site\\" + p, &text).ok() ? text : std::string("(none)");
  };
  struct Run {
    MemoryFileSystem disk;
    // Every write of the export goes through this wrapper, which counts changes and fails from the
    // chosen one.
    FailingFileSystem fs{disk};
    FakeShell shell{fs};
    FakeMessageBox box;
    FixedClock clock{DateTime{2026, 12, 13}};
    dodozed::TDataModule1 data;
    // Declared after the members it references, as in the fixture.
    THTMLexportForm form{data, fs, shell, box, clock, "C:\\prog"};
    bool ok = false;

    explicit Run(int fail_from) {
      testing::InstallProgramFolder(disk);
      data.ModelData.SetModelName("Orders");
      data.ModelData.SetHtmlFolder("C:\\host");
      dodozed::DiagramRecord r;
      r.ISN = 100100;
      r.DiagramType = 14;
      r.SubType = 1;
      data.ModelData.AddDiagram(r);
      r.ISN = 100200;
      r.DiagramType = 15;
      r.ParentISN = 100100;
      data.ModelData.AddDiagram(r);
      testing::TestTypeTexts types;
      SiteModel snap = SnapshotModel(data.ModelData, nullptr, data.DataDictionary);
      // Written straight to disk, not through fs, so the host pages are neither counted nor made
      // to fail.
      EXPECT_TRUE(WriteHostHtmlFolder(disk, snap, types, "C:\\host", HostPageOptions{}).ok());
      form.SetDocRefsFile("C:\\refs.txt");
      form.FormShow();
      form.editTargetFolder = "C:\\site";
      // Armed just before the click, so only writes made by the export are counted; 0 leaves all
      // of them working.
      fs.FailFrom(fail_from);
      ok = form.btnStartHTMLExportClick();
    }
  };
  Run clean(0);
  ASSERT_TRUE(clean.ok);
  ASSERT_EQ(clean.box.shown.back().text, "Export finished");
  // The clean run's change count bounds the loop, so every write of the export is made to fail
  // once.
  const int writes = clean.fs.changes();
  // Guards that the loop really walks through a whole export.
  ASSERT_GT(writes, 20);
  for (int n = 1; n <= writes; ++n) {
    Run failed(n);
    EXPECT_FALSE(failed.ok) << "write " << n;
    ASSERT_FALSE(failed.box.shown.empty()) << "write " << n;
    EXPECT_EQ(failed.box.shown.back().style, kMbOk | kMbIconError) << "write " << n;
    for (const auto& shown : failed.box.shown) EXPECT_NE(shown.text, "Export finished") << "write " << n;
    EXPECT_TRUE(failed.shell.opened.empty()) << "write " << n;
    for (const char* p : kPages) {
      std::string got = page(failed.disk, p);
      // A missing page is allowed; a present one must match the clean run exactly, so a page cut
      // short shows up as a difference.
      if (got != "(none)") {
        EXPECT_EQ(got, page(clean.disk, p)) << "write " << n << ": " << p << " cut short";
      }
    }
  }
}

}  // namespace
}  // namespace talvo::html
