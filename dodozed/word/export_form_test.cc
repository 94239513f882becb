/*
 * Drives TWordExportForm against a fake host, an in-memory file system and the model fixture. The
 * tests check settings persistence, the enable rule, the file dialogs and both export paths.
 * FakeHost returns a connector whose Connect builds a fresh RecordingWord, so after each export
 * host.recorder holds that export's trace only. fail_at makes one traced call fail. Without Word
 * installed, the form writes through the substitute into the memory file system, where the tests
 * read the result back.
 */
#include "dodozed/word/export_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/ini.h"
#include "dodozed/word/recorder.h"
#include "dodozed/word/test_fixture.h"

namespace talvo::word {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each dialog call records its setup and answers with `answer`; an empty answer counts as
// cancelled.
class FakeHost : public WordFormHost {
 public:
  std::unique_ptr<WordConnector> Word() override {
    if (!word_installed) return nullptr;
    // A new Handle on each call. Its Connect replaces the recorder, so the previous export's trace
    // is dropped.
    return std::make_unique<Handle>(*this);
  }
  bool OpenFile(const FileDialogSetup& s, std::string* chosen) override {
    opened.push_back(s);
    *chosen = answer;
    return !answer.empty();
  }
  bool SaveFile(const FileDialogSetup& s, std::string* chosen) override {
    saved.push_back(s);
    *chosen = answer;
    return !answer.empty();
  }
  void BeginWait() override { ++waiting; }
  void EndWait() override { --waiting; }

  // The recorder of the last export.
  struct Handle : WordConnector {
    explicit Handle(FakeHost& h) : host(h) {}
    Status Connect(std::unique_ptr<WordApplication>* app, WordSession* session) override {
      // fail_at is read at connect time, so a value set between two exports applies to the next
      // one.
      host.recorder = std::make_unique<RecordingWord>(false, host.fail_at);
      return host.recorder->Connect(app, session);
    }
    FakeHost& host;
  };
  bool word_installed = true;
  int fail_at = 0;
  std::unique_ptr<RecordingWord> recorder;
  std::string answer;
  std::vector<FileDialogSetup> opened, saved;
  // BeginWait and EndWait move this counter, so zero after an export means they came in pairs.
  int waiting = 0;
};

struct FormFixture : ::testing::Test, testing::ModelFixture {
  FormFixture() {
    Add(42, 14, 1, "Order_Entry");
    // The expected picture paths point into C:\pics, the dialog tests use C:\docs, and C:\prog
    // holds the INI file.
    fs.MakeDirs("C:\\pics");
    fs.MakeDirs("C:\\docs");
    fs.MakeDirs("C:\\prog");
  }
  std::string PictureLine() {
    for (const std::string& l : host.recorder->lines())
      if (l.rfind("InlineShapes.AddPicture", 0) == 0) return l;
    return "";
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> t;
    for (const auto& s : box.shown) t.push_back(s.text);
    return t;
  }
  MemoryFileSystem fs;
  FakeHost host;
  TWordExportForm form{data, fs, box, host};
};

// Index values other than 1, including 7 and a non-number, load as item 0. An empty file gives
// item 0 and an empty path.
TEST_F(FormFixture, SettingsAndTheRadioGroup) {
  struct Case {
    const char* ini;
    int index;
    std::string path;
  } cases[] = {
      {"", 0, ""},
      {"[Export Parameters]\r\nWord Doc Path=C:\\docs\\a.docx\r\nWord Item Index=1\r\n", 1, "C:\\docs\\a.docx"},
      {"[Export Parameters]\r\nWord Item Index=7\r\n", 0, ""},
      {"[Export Parameters]\r\nWord Item Index=x\r\n", 0, ""},
  };
  for (const Case& c : cases) {
    fs.Write("C:\\prog\\dodozed.ini", c.ini);
    // Each case rewrites the file and runs FormCreate again on the same form, so every case must
    // set what the one before loaded.
    ProfileIniFile ini(fs, "C:\\prog\\dodozed.ini");
    form.FormCreate(ini);
    EXPECT_EQ(form.RadioGroup1, c.index) << c.ini;
    EXPECT_EQ(form.editWordDocPath, c.path) << c.ini;
    EXPECT_EQ(form.editWordDocPathEnabled, c.index == 1) << c.ini;
    EXPECT_EQ(form.btnSelectWordDocEnabled, c.index == 1) << c.ini;
  }
  form.RadioGroup1 = 1;
  form.RadioGroup1Click();
  form.editWordDocPath = "C:\\docs\\b.docx";
  ProfileIniFile ini(fs, "C:\\prog\\dodozed.ini");
  ASSERT_TRUE(form.FormDestroy(ini).ok());
  EXPECT_EQ(ini.ReadString("Export Parameters", "Word Doc Path", ""), "C:\\docs\\b.docx");
  // Reading back with a default of -1 shows that the index was really stored, not defaulted.
  EXPECT_EQ(ini.ReadInteger("Export Parameters", "Word Item Index", -1), 1);
  form.RadioGroup1 = 0;
  form.RadioGroup1Click();
  EXPECT_FALSE(form.editWordDocPathEnabled);

  // The PowerPoint form starts on item 1, yet its enable flags stay false, since no click handler
  // runs on it.
  TPPTExportForm ppt;
  EXPECT_EQ(ppt.RadioGroup1, 1);
  EXPECT_FALSE(ppt.editWordDocPathEnabled);
}

TEST_F(FormFixture, SelectOpensTheDialogInTheFolderOfThePath) {
  form.editWordDocPath = "C:\\docs\\old.doc";
  // An empty answer is a cancel, and the path must stay as it was.
  host.answer = "";  // cancelled
  form.btnSelectWordDocClick();
  EXPECT_EQ(form.editWordDocPath, "C:\\docs\\old.doc");
  host.answer = "D:\\x\\new.doc";
  form.btnSelectWordDocClick();
  EXPECT_EQ(form.editWordDocPath, "D:\\x\\new.doc");
  ASSERT_EQ(host.opened.size(), 2u);
  EXPECT_EQ(host.opened[0].title, "Select an existing Word Document");
  // Word documents of both kinds first (a .docx is what can be extended without Word), then
  // the entries of old.
  EXPECT_EQ(host.opened[0].filter,
            "Word Documents (*.docx;*.doc)|*.docx;*.doc|Doc Files (*.doc)|*.doc|All Files (*.*)|*.*");
  // The initial folder is the path's folder without its trailing backslash.
  EXPECT_EQ(host.opened[0].initial_dir, "C:\\docs");
}

TEST_F(FormFixture, ExportWithWord) {
  ASSERT_TRUE(form.btnStartWordExportClick());
  EXPECT_THAT(Boxes(), ElementsAre("Export finished"));
  EXPECT_EQ(box.shown[0].caption, "TALVO Model Exporter");
  // The last status of level 3 or higher stays in the status bar.
  EXPECT_EQ(form.StatusBar1, "Word started");
  EXPECT_EQ(host.waiting, 0);
  // Pins Documents.Add as the second traced call, which the failure case below relies on.
  EXPECT_EQ(host.recorder->lines()[1], "Documents.Add");
  EXPECT_EQ(PictureLine(), "InlineShapes.AddPicture C:\\pics\\000042.wmf");

  // An error: its box, no "Export finished", the dialog stays.
  box.shown.clear();
  // The second traced call, Documents.Add, now fails. The final Release line shows the application
  // was still released after the error.
  host.fail_at = 2;
  EXPECT_FALSE(form.btnStartWordExportClick());
  EXPECT_THAT(Boxes(), ElementsAre(RecordedFailure("Documents.Add")));
  EXPECT_EQ(box.shown[0].style, unsigned(kMbOk | kMbIconError));
  EXPECT_EQ(host.recorder->lines().back(), "Release");
}

TEST_F(FormFixture, ExportWithoutWord) {
  host.word_installed = false;
  // The colon and quotes in this name become underscores in the proposed file name.
  data.ModelData.SetModelName("Orders: \"2026\"");
  // The substitute reads the picture from the file system, so the file must exist here.
  fs.Write("C:\\pics\\000042.wmf", testing::TestWmf(1440, 1440, 1440));
  // The file for the new document is asked for first; cancelling does nothing.
  host.answer = "";
  // Cancelling the save dialog returns false with no box shown.
  EXPECT_FALSE(form.btnStartWordExportClick());
  EXPECT_TRUE(box.shown.empty());
  ASSERT_EQ(host.saved.size(), 1u);
  EXPECT_EQ(host.saved[0].file_name, "Orders_ _2026_.docx");
  EXPECT_EQ(host.saved[0].default_ext, "docx");

  host.answer = "C:\\docs\\orders.docx";
  ASSERT_TRUE(form.btnStartWordExportClick()) << Boxes().back();
  EXPECT_THAT(Boxes(), ElementsAre("Export finished"));
  EXPECT_TRUE(fs.IsFile("C:\\docs\\orders.docx"));
  EXPECT_EQ(form.StatusBar1, kWordSubstitute);

  // An existing .doc cannot be opened without Word: the error box, the file untouched.
  box.shown.clear();
  // With these bytes as old.doc, opening fails with a message naming Word 97-2003. The read-back
  // below shows the file is left byte for byte as it was.
  fs.Write("C:\\docs\\old.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
  form.RadioGroup1 = 1;
  form.editWordDocPath = "C:\\docs\\old.doc";
  EXPECT_FALSE(form.btnStartWordExportClick());
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_THAT(box.shown[0].text, HasSubstr("Word 97-2003"));
  // The count stays at two, from the cancelled and the successful new-document exports, because an
  // existing document asks for no file.
  EXPECT_EQ(host.saved.size(), 2u);  // no save dialog for an existing document
  std::string bytes;
  fs.Read("C:\\docs\\old.doc", &bytes);
  EXPECT_EQ(bytes, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

TEST_F(FormFixture, ErrorBoxesEndWithOneFullStop) {
  host.word_installed = false;
  fs.Write("C:\\pics\\000042.wmf", testing::TestWmf(1440, 1440, 1440));
  host.answer = "C:\\docs\\new.docx";
  // A first good export yields a valid document, whose first half serves as the cut-short case.
  ASSERT_TRUE(form.btnStartWordExportClick());
  std::string good;
  fs.Read("C:\\docs\\new.docx", &good);
  struct Case {
    const char* what;
    std::string bytes;  // of the existing document; empty: there is none
  } cases[] = {
      {"missing", ""},
      {"plain text", "just text"},
      {"cut short", good.substr(0, good.size() / 2)},
      {"old Word", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')},
  };
  form.RadioGroup1 = 1;
  for (const Case& c : cases) {
    // Each case starts without old.docx, and an empty byte string leaves it missing.
    fs.Remove("C:\\docs\\old.docx");
    if (!c.bytes.empty()) fs.Write("C:\\docs\\old.docx", c.bytes);
    form.editWordDocPath = "C:\\docs\\old.docx";
    box.shown.clear();
    EXPECT_FALSE(form.btnStartWordExportClick()) << c.what;
    ASSERT_EQ(box.shown.size(), 1u) << c.what;
    const std::string& text = box.shown[0].text;
    // Whatever the cause, the box text must end in exactly one stop.
    EXPECT_EQ(text.back(), '.') << c.what << ": " << text;
    EXPECT_NE(text.substr(text.size() - 2), "..") << c.what << ": " << text;
  }
  // Direct cases: doubled stops collapse, a missing stop is added, and a trailing space is
  // dropped.
  for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
           {"Damaged (x)..", "Damaged (x)."}, {"No file", "No file."}, {"Done. ", "Done."}, {"A.", "A."}})
    EXPECT_EQ(OneFullStop(in), out);
}

TEST_F(FormFixture, PictureFolderStandIn) {
  // This folder does not exist in the memory file system, so the override supplies the pictures.
  data.ModelData.SetPictureFolder("C:\\host\\wmf");  // not here
  form.SetPictureFolderOverride("C:\\pics");
  ASSERT_TRUE(form.btnStartWordExportClick());
  EXPECT_EQ(PictureLine(), "InlineShapes.AddPicture C:\\pics\\000042.wmf");
  // Once the model's folder exists, the override is ignored.
  fs.MakeDirs("C:\\host\\wmf");  // the model's folder exists: it is used
  ASSERT_TRUE(form.btnStartWordExportClick());
  EXPECT_EQ(PictureLine(), "InlineShapes.AddPicture C:\\host\\wmf\\000042.wmf");
}

}  // namespace
}  // namespace talvo::word
