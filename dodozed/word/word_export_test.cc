/*
 * Tests the Word export in two layers: the pure text helpers (which diagrams are taken, bookmark
 * names, distinct names, picture files), and RunWordExport driven against a RecordingWord that
 * logs each automation call as one line. ExportFixture fills the model through ModelFixture's Add,
 * runs the export with a NullUi, and returns the recorded lines for comparison with expected call
 * sequences. Every run also checks that the hourglass was ended. The error test fails each call in
 * turn to show that the closing calls still follow, and the reset test shows that the export's
 * texts are taken before Word is connected.
 */
#include "dodozed/word/word_export.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "dodozed/word/recorder.h"
#include "dodozed/word/test_fixture.h"

namespace talvo::word {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Keeps only status texts at level 3 or more, the same rule the status bar follows. It counts
// BeginWait minus EndWait, so a count other than 0 after a run means the hourglass was left on.
class NullUi : public WordExportUi {
 public:
  void ShowStatus(const std::string& text, int level) override {
    if (level >= 3) statuses.push_back(text);
  }
  void BeginWait() override { ++waits; }
  void EndWait() override { --waits; }
  std::vector<std::string> statuses;
  int waits = 0;
};

struct ExportFixture : ::testing::Test, testing::ModelFixture {
  // Uses a fixed existing-document path and the model's own picture folder. The status is copied
  // to result only when one is given, and the recorded calls come back in the order they were
  // made.
  std::vector<std::string> Run(RecordingWord& word, bool existing = false, Status* result = nullptr) {
    WordExportRequest req;
    req.existing = existing;
    req.document_path = "C:\\docs\\old.docx";
    req.picture_folder = data.ModelData.PictureFolder();
    Status st = RunWordExport(data.ModelData, req, word, ui);
    if (result) *result = st;
    // Checked after every run, failing ones included, because the export must end the wait on
    // every path.
    EXPECT_EQ(ui.waits, 0) << "the hourglass stays";
    return word.lines();
  }
  NullUi ui;
};

// The heading calls that every run in this file expects right after the document is opened: the
// model name at size 16 bold, the path at size 10 italic, then one empty paragraph.
const std::vector<std::string> kHeading = {"Range",
                                           "Collapse 0",
                                           "Text=Model Orders",
                                           "Font.Size=16",
                                           "Font.Bold=true",
                                           "InsertParagraphAfter",
                                           "Collapse 0",
                                           "Text=Path: C:\\models\\orders",
                                           "Font.Size=10",
                                           "Font.Italic=true",
                                           "InsertParagraphAfter",
                                           "Collapse 0",
                                           "InsertParagraphAfter"};

// Concatenates the expected call groups in the order given.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(WordExportTexts, DiagramsTakenIntoTheExport) {
  testing::ModelFixture m;
  struct Case {
    uint8_t type, sub, comp;
    bool taken;
  } cases[] = {
      {14, 1, 1, true},   // business process
      {14, 1, 0, false},  // CompFlag 0
      {15, 1, 1, false},  // task details have a picture but are never exported
      {2, 1, 1, false},   // no picture
      {22, 4, 255, true}, {18, 1, 7, true}, {1, 2, 1, true}, {3, 2, 1, true},
  };
  // Each Add gets the ISN Count() + 1, so the cases have ISNs 1 to 8 in order. The expected 1, 5,
  // 6, 7, 8 are therefore the first case and the last four.
  for (const Case& c : cases) m.Add(static_cast<int32_t>(m.data.ModelData.Count() + 1), c.type, c.sub, "d", c.comp);
  std::vector<const dodozed::TDiagramData*> taken = WordExportDiagrams(m.data.ModelData);
  std::vector<int32_t> isns;
  for (const auto* d : taken) isns.push_back(d->ISN);
  EXPECT_THAT(isns, ElementsAre(1, 5, 6, 7, 8));
}

TEST(WordExportTexts, BookmarkNames) {
  struct Case {
    const char* type;
    const char* name;
    const char* bookmark;
  } cases[] = {
      {"BP", "Order_Entry", "BP_Order_Entry"},
      {"ORG", "Sales & Distribution (EU)", "ORG_SalesDistributionEU"},
      {"CL", "K\xE4se-Gro\xDFhandel", "CL_KseGrohandel"},  // letters outside A to Z go too
      {"BP", "A name much longer than forty characters in all", "BP_Anamemuchlongerthanfortycharactersina"},
      {"BP", "", "BP_"},
  };
  for (const Case& c : cases) {
    std::string b = BookmarkName(c.type, c.name);
    EXPECT_EQ(b, c.bookmark) << c.name;
    EXPECT_LE(b.size(), kMaxBookmarkName);
  }
  // The 48-character name is cut to exactly the 40-character limit, not shorter.
  EXPECT_EQ(BookmarkName("BP", "A name much longer than forty characters in all").size(), 40u);
}

// In the first case the lower-case name counts as equal to the first one and, being the third
// equal name, gets "_3". In the second case the input "CL_X_2" collides with the renamed second
// name, so it becomes "CL_X_2_2".
TEST(WordExportTexts, BookmarkNamesMadeDistinct) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"BP_OrderEntry", "BP_OrderEntry", "bp_orderentry", "BP_Other"},
       {"BP_OrderEntry", "BP_OrderEntry_2", "bp_orderentry_3", "BP_Other"}},
      // A name taken by a renamed one is renamed in turn.
      {{"CL_X", "CL_X", "CL_X_2"}, {"CL_X", "CL_X_2", "CL_X_2_2"}},
      // At 40 characters the suffix replaces the end.
      {{std::string(40, 'a'), std::string(40, 'a')}, {std::string(40, 'a'), std::string(38, 'a') + "_2"}},
      // Word refuses names that do not begin with a letter.
      {{"_Order", "9x", ""}, {"D_Order", "D9x", "D"}},
  };
  for (Case& c : cases) {
    MakeBookmarkNamesDistinct(&c.in);
    EXPECT_EQ(c.in, c.out);
  }
}

TEST(WordExportTexts, PictureFiles) {
  // ISNs are padded to six digits, but a longer ISN such as 1234567 is kept whole.
  EXPECT_EQ(PictureFile("C:\\pics", 42), "C:\\pics\\000042.wmf");
  EXPECT_EQ(PictureFile("C:\\pics", 100110), "C:\\pics\\100110.wmf");
  EXPECT_EQ(PictureFile("C:\\pics", 1234567), "C:\\pics\\1234567.wmf");
}

// The task-details diagram (43) is left out. The link list comes first, then one page per diagram
// that begins with InsertBreak 7. The alternative name "OE_alt" appears only in the list, as " (OE
// alt)". Quit is called because the export started Word itself.
TEST_F(ExportFixture, NewDocumentCallSequence) {
  Add(42, 14, 1, "Order_Entry", 1, "OE_alt");
  Add(43, 15, 1, "Details");  // never exported
  Add(44, 18, 1, "Sales");
  RecordingWord word;
  std::vector<std::string> lines = Run(word);
  std::vector<std::string> expected = Join({
      {"Visible=true", "Documents.Add", "ScreenUpdating=false"},
      kHeading,
      {"Range", "Collapse 0", "Text=Business Process ", "Font.Bold=false", "Font.Size=10", "Collapse 0",
       "Text=Order Entry", "Font.Bold=true", "Hyperlinks.Add BP_Order_Entry", "Collapse 0", "Text= (OE alt)",
       "Font.Bold=false", "Collapse 0", "InsertParagraphAfter"},
      {"Range", "Collapse 0", "Text=Organizational Diagram ", "Font.Bold=false", "Font.Size=10", "Collapse 0",
       "Text=Sales", "Font.Bold=true", "Hyperlinks.Add ORG_Sales", "Collapse 0", "InsertParagraphAfter"},
      {"Range", "Collapse 0", "InsertBreak 7", "Collapse 0", "Bookmarks.Add BP_Order_Entry", "Text=Business Process ",
       "Font.Size=14", "Font.Bold=true", "Collapse 0", "Text=Order Entry", "Font.Size=14", "Font.Italic=true",
       "Collapse 0", "InsertParagraphAfter", "Collapse 0", "InlineShapes.AddPicture C:\\pics\\000042.wmf"},
      {"Range", "Collapse 0", "InsertBreak 7", "Collapse 0", "Bookmarks.Add ORG_Sales", "Text=Organizational Diagram ",
       "Font.Size=14", "Font.Bold=true", "Collapse 0", "Text=Sales", "Font.Size=14", "Font.Italic=true", "Collapse 0",
       "InsertParagraphAfter", "Collapse 0", "InlineShapes.AddPicture C:\\pics\\000044.wmf"},
      {"ScreenUpdating=true", "Quit", "Release"},
  });
  EXPECT_THAT(lines, ElementsAreArray(expected));
  EXPECT_THAT(ui.statuses, ElementsAre("Word started"));
  // A known type shows no error box.
  EXPECT_TRUE(box.shown.empty());
}

// With an existing document the export calls Documents.Open instead of Documents.Add. Because Word
// was already running, the export ends with Release and no Quit.
TEST_F(ExportFixture, ExistingDocumentWithWordRunningAndNoDiagram) {
  Add(1, 14, 1, "Draft", 0);  // not complete: not exported
  RecordingWord word(/*word_running=*/true);
  std::vector<std::string> lines = Run(word, /*existing=*/true);
  // Only the heading; Word stays running (no Quit) and is released.
  EXPECT_THAT(lines,
              ElementsAreArray(Join({{"Visible=true", "Documents.Open C:\\docs\\old.docx", "ScreenUpdating=false"},
                                     kHeading,
                                     {"ScreenUpdating=true", "Release"}})));
  EXPECT_THAT(ui.statuses, ElementsAre("Word is already active"));
}

TEST_F(ExportFixture, AnErrorStopsTheExportAndStillEndsWord) {
  Add(42, 14, 1, "A");
  // The number of calls in a successful run; the loop below stops before the last one.
  size_t full = [&] {
    RecordingWord word;
    return Run(word).size();
  }();
  // Fail each call of the export in turn (1: Visible, 2: Documents.Add, ..., the last: Quit).
  for (int n = 1; n < static_cast<int>(full); ++n) {
    // The second argument makes the n-th recorded call fail, so the failed call is at lines[n -
    // 1].
    RecordingWord word(false, n);
    Status st;
    std::vector<std::string> lines = Run(word, false, &st);
    ASSERT_FALSE(st.ok()) << n;
    // The returned error is the failure of that failed call, the first error met.
    EXPECT_EQ(st.message(), RecordedFailure(lines[static_cast<size_t>(n - 1)])) << n;
    std::vector<std::string> tail(lines.begin() + n, lines.end());
    // Whatever call fails, ScreenUpdating=true, Quit and Release still follow. When one of those
    // is the failing call, only the ones after it remain.
    if (lines[static_cast<size_t>(n - 1)] == "ScreenUpdating=true") {
      EXPECT_THAT(tail, ElementsAre("Quit", "Release")) << n;
    } else if (lines[static_cast<size_t>(n - 1)] == "Quit") {
      EXPECT_THAT(tail, ElementsAre("Release")) << n;
    } else {
      EXPECT_THAT(tail, ElementsAre("ScreenUpdating=true", "Quit", "Release")) << n;
    }
  }
}

// The subtype has no text, so the type appears as "unknown " both in the list and on the page. The
// error box is still shown only once, since the texts are built once. The bookmark keeps the short
// type BP.
TEST_F(ExportFixture, UnknownTypeShowsItsBoxOnceAndTheExportGoesOn) {
  Add(42, 14, 3, "Odd");  // business process with a subtype that has no text
  RecordingWord word;
  Status st;
  std::vector<std::string> lines = Run(word, false, &st);
  EXPECT_TRUE(st.ok());
  ASSERT_EQ(box.shown.size(), 1u);
  EXPECT_EQ(box.shown[0].text, "error: unknown diagram type: 14-3");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Text=unknown "), 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Bookmarks.Add BP_Odd"), 1);
}

// "Order domain" and "Order-domain" both reduce to CL_Orderdomain. The second one becomes
// CL_Orderdomain_2, and each hyperlink uses the same name as the bookmark it points to.
TEST_F(ExportFixture, EqualBookmarkNamesLinkToTheirOwnPages) {
  Add(1, 22, 1, "Order domain");
  Add(2, 22, 2, "Order-domain");
  RecordingWord word;
  std::vector<std::string> lines = Run(word);
  std::vector<std::string> links, marks;
  for (const std::string& l : lines) {
    if (l.rfind("Hyperlinks.Add ", 0) == 0) links.push_back(l.substr(15));
    if (l.rfind("Bookmarks.Add ", 0) == 0) marks.push_back(l.substr(14));
  }
  EXPECT_THAT(links, ElementsAre("CL_Orderdomain", "CL_Orderdomain_2"));
  EXPECT_EQ(links, marks);
}

// While Word is driven the program handles the host's messages: a reset in the middle empties
// the model, and the export goes on with what it took from it.
TEST_F(ExportFixture, AResetWhileWordIsDrivenChangesNothing) {
  Add(42, 14, 1, "Order_Entry", 1, "OE");
  RecordingWord plain;
  std::vector<std::string> expected = Run(plain);

  // Empties the model and renames it inside Connect, which runs after the export has taken its
  // texts. The recorded calls must then match the plain run exactly.
  struct ResettingWord : WordConnector {
    Status Connect(std::unique_ptr<WordApplication>* app, WordSession* session) override {
      model->Clear();
      model->SetModelName("Other");
      return recorder.Connect(app, session);
    }
    dodozed::TModelData* model;
    RecordingWord recorder;
  } word;
  word.model = &data.ModelData;
  WordExportRequest req;
  // The same folder the plain run took from the model, so the picture lines match.
  req.picture_folder = "C:\\pics";
  ASSERT_TRUE(RunWordExport(data.ModelData, req, word, ui).ok());
  EXPECT_EQ(word.recorder.lines(), expected);
}

}  // namespace
}  // namespace talvo::word
