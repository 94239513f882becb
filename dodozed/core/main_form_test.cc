/*
 * Drives MainForm through CopyData with encoded payloads, the way the host's messages arrive, and
 * checks the log, status, buttons, model line, received data and Debug buttons. The fixture shares
 * one TDataModule1 and form. Send passes a payload string as data and size; Row encodes a diagram
 * record; Buttons reduces the three button flags to a string. Tests that need a fresh state for
 * each case build their own data and form.
 */
#include "dodozed/core/main_form.h"

#include <gtest/gtest.h>

#include "common/filesystem.h"
#include "common/ini.h"
#include "dodozed/core/records.h"
#include "dodozed/core/type_texts.h"

namespace dodozed {
namespace {

class MainFormTest : public ::testing::Test {
 protected:
  // Runs before every test, so the type texts are loaded before any row is decoded or shown.
  void SetUp() override { LoadTypeTexts(); }

  void Send(uint32_t code, const std::string& payload = std::string()) {
    form_.CopyData(code, payload.data(), payload.size());
  }
  // SubType is always 1. `kind` matters only for code 14, where 500 opens a description list.
  static std::string Row(int32_t isn, uint8_t type, int32_t name_isn = 0, int32_t kind = 0) {
    DiagramRecord r;
    r.ISN = isn;
    r.DiagramType = type;
    r.SubType = 1;
    r.NameISN = name_isn;
    r.RecordKind = kind;
    return EncodeDiagramRecord(r);
  }
  std::string Buttons() const {
    // Each enabled button shows as its letter, each disabled one as "-", for example "HW-".
    return std::string(form_.HtmlEnabled() ? "H" : "-") + (form_.WordEnabled() ? "W" : "-") +
           (form_.PowerPointEnabled() ? "P" : "-");
  }

  talvo::FakeMessageBox box_;
  TDataModule1 data_;
  MainForm form_{data_, box_};
};

TEST_F(MainFormTest, StartsIdle) {
  EXPECT_EQ(form_.StatusText(), "Initial");
  EXPECT_EQ(Buttons(), "---");
  EXPECT_EQ(form_.TextList(), nullptr);
  EXPECT_TRUE(form_.MemoLines().empty());
}

TEST_F(MainFormTest, EveryMessageIsLoggedFirstWithItsWords) {
  // 65538 is 1·65536 + 2: its low word equals the model row code, yet it is not code 2, so no
  // diagram is added.
  Send(65538, Row(100101, 14));  // not code 2
  Send(8);
  Send(99);
  EXPECT_EQ(form_.MemoLines(),
            (std::vector<std::string>{"Message received: 65538 1 2", "Message received: 8 0 8",
                                      "Message received: 99 0 99"}));
  EXPECT_EQ(data_.ModelData.Count(), 0);
  EXPECT_EQ(Buttons(), "---");
  // The largest code gives the longest line, with both halves at 65535.
  Send(0xFFFFFFFFu);
  EXPECT_EQ(form_.MemoLines().back(), "Message received: 4294967295 65535 65535");
}

TEST_F(MainFormTest, StatusAndButtonsFollowTheStream) {
  Send(kMsgModelStart);
  EXPECT_EQ(form_.StatusText(), "model start");
  // The names header, model row and names end use levels 2, 1 and 2, which leave the status
  // unchanged.
  Send(kMsgNamesStart, EncodeNamesHeader(0));
  Send(kMsgModelRow, Row(100101, 14));
  Send(kMsgNamesEnd);
  EXPECT_EQ(form_.StatusText(), "model start");  // levels below 3 do not show
  Send(kMsgModelEnd);  // also on an empty model
  EXPECT_EQ(form_.StatusText(), "Model received. Ready for export ...");
  EXPECT_EQ(Buttons(), "HW-");
}

TEST_F(MainFormTest, SecondTransmissionStartsAfresh) {
  Send(kMsgNamesStart, EncodeNamesHeader(1));
  Send(kMsgNamesRow, EncodeNameRecord({7, "Sales"}));
  Send(kMsgModelHeader, EncodeModelHeader({"C:\\m", "Model", "C:\\m\\HTML", "C:\\m\\WMF"}));
  Send(kMsgModelRow, Row(100101, 14, 7));
  Send(kMsgPresentationRow, Row(100180, 22, 7));
  Send(kMsgModelEnd);
  ASSERT_EQ(data_.ModelData.GetDiagram(1)->GetName(), "Sales");

  Send(kMsgReset);
  EXPECT_TRUE(form_.MemoLines().empty());
  EXPECT_EQ(Buttons(), "---");
  EXPECT_EQ(data_.DataDictionary.NameCount(), 0);
  EXPECT_EQ(data_.ModelData.Count(), 0);
  EXPECT_EQ(data_.PresentationData.Count(), 0);
  EXPECT_EQ(data_.ModelData.ModelName(), "");
  // The test expects the model name to be emptied by the reset while the HTML folder set by the
  // earlier header survives it.
  EXPECT_EQ(data_.ModelData.HtmlFolder(), "C:\\m\\HTML");
}

TEST_F(MainFormTest, ModelTextNamesTheModelOnceItHasArrived) {
  EXPECT_EQ(form_.ModelText(), "No model received yet.");
  Send(kMsgReset);
  EXPECT_EQ(form_.ModelText(), "Receiving a model ...");
  Send(kMsgModelHeader, EncodeModelHeader({"C:\\m", "Nordwind Trading", "", ""}));
  EXPECT_EQ(form_.ModelText(), "Receiving a model ...");  // not before the end mark
  Send(kMsgModelEnd);
  EXPECT_EQ(form_.ModelText(), "Model: Nordwind Trading");
  Send(kMsgReset);
  EXPECT_EQ(form_.ModelText(), "Receiving a model ...");
  Send(kMsgModelEnd);  // a model without a header
  EXPECT_EQ(form_.ModelText(), "Model: (no name)");
}

TEST_F(MainFormTest, DescriptionBlock) {
  struct Step {
    uint32_t code;
    int32_t kind;  // for code 14
    const char* text;  // for code 15
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<std::string> description;  // empty: none
  };
  // Each case runs on a fresh data module and form. A line sent after the end mark ("late") must
  // not reach the stored description, and the list must be closed at the end of every case.
  const Case cases[] = {
      {"kind 7 starts nothing", {{14, 7, ""}, {15, 0, "dropped"}, {16, 0, ""}}, {}},
      {"lines without start", {{15, 0, "dropped"}, {16, 0, ""}}, {}},
      {"two lines in order", {{14, 500, ""}, {15, 0, "one"}, {15, 0, "two"}, {16, 0, ""}, {15, 0, "late"}},
       {"one", "two"}},
      {"a new start drops the unfinished list",
       {{14, 500, ""}, {15, 0, "lost"}, {14, 500, ""}, {15, 0, "kept"}, {16, 0, ""}}, {"kept"}},
  };
  for (const Case& c : cases) {
    TDataModule1 data;
    MainForm form(data, box_);
    for (const Step& s : c.steps) {
      // Code 14 carries a diagram record with the case's kind, code 15 a text line, and code 16 no
      // payload.
      std::string payload = s.code == 14 ? Row(0, 0, 0, s.kind) : s.code == 15 ? EncodeTextLine(s.text) : "";
      form.CopyData(s.code, payload.data(), payload.size());
    }
    const std::vector<std::string>* d = data.ModelData.Description();
    if (c.description.empty()) {
      EXPECT_EQ(d, nullptr) << c.what;
    } else {
      ASSERT_NE(d, nullptr) << c.what;
      EXPECT_EQ(*d, c.description) << c.what;
    }
    EXPECT_EQ(form.TextList(), nullptr) << c.what;
  }
}

TEST_F(MainFormTest, TextLineEndsAtItsZeroByteOrAtTheEndOfThePayload) {
  Send(kMsgTextBlockStart, Row(0, 0, 0, 500));
  // The nine-byte payload holds a zero byte after "with", so the tail is cut off.
  Send(kMsgTextLine, std::string("with\0tail", 9));
  Send(kMsgTextLine, "no zero byte");
  Send(kMsgTextLine, "");
  Send(kMsgTextBlockEnd);
  ASSERT_NE(data_.ModelData.Description(), nullptr);
  EXPECT_EQ(*data_.ModelData.Description(), (std::vector<std::string>{"with", "no zero byte", ""}));
}

TEST_F(MainFormTest, ShortPayloadsAreLoggedAndIgnored) {
  Send(kMsgNamesRow, EncodeNameRecord({7, "Sales"}));
  Send(kMsgModelHeader, EncodeModelHeader({"C:\\m", "Model", "C:\\h", "C:\\p"}));
  const uint32_t codes[] = {2, 4, 5, 7, 9, 12, 14, 17};
  for (uint32_t code : codes) {
    // Three bytes are too short for the record of each of these codes, so nothing is decoded.
    Send(code, std::string(3, '\x01'));
    form_.CopyData(code, nullptr, 100);  // no payload at all, whatever the size says
  }
  // Two setup messages plus two failed sends for each of the 8 codes make 18 log lines; the failed
  // code 17 adds no "pb obj" line.
  EXPECT_EQ(form_.MemoLines().size(), 2u + 2 * 8);
  EXPECT_EQ(data_.ModelData.Count(), 0);
  EXPECT_EQ(data_.PresentationData.Count(), 0);
  // The name from the setup survives, which shows that a failed names header does not call
  // Prepare.
  EXPECT_EQ(data_.DataDictionary.NameCount(), 1);  // code 4 did not empty it
  EXPECT_EQ(data_.DataDictionary.FullDefRefCount(), 0);
  EXPECT_EQ(data_.ModelData.ModelName(), "Model");
  EXPECT_EQ(form_.TextList(), nullptr);
}

TEST_F(MainFormTest, PbObjectValueIsLogged) {
  Send(kMsgPbObject, EncodePbObject(4660));
  EXPECT_EQ(form_.MemoLines().back(), "pb obj received: 4660");
}

TEST_F(MainFormTest, DebugTabSetting) {
  struct Case {
    const char* ini;
    bool shown;
  } cases[] = {{"", false}, {"[Debug]\r\nTab Enabled=1\r\n", true}, {"[Debug]\r\nTab Enabled=2\r\n", false},
               {"[debug]\r\ntab enabled = 1\r\n", true}};
  for (const Case& c : cases) {
    talvo::MemoryFileSystem fs;
    if (*c.ini) {
      ASSERT_TRUE(fs.Write("c:\\dodozed.ini", c.ini).ok());
    }
    talvo::ProfileIniFile ini(fs, "c:\\dodozed.ini");
    TDataModule1 data;
    MainForm form(data, box_);
    form.LoadSettings(ini);
    EXPECT_EQ(form.DebugTabVisible(), c.shown) << c.ini;
    EXPECT_EQ(form.DebugTabEnabled(), c.shown) << c.ini;
  }
}

TEST_F(MainFormTest, ShowDataListsTheDiagramsWithPictures) {
  Send(kMsgNamesStart, EncodeNamesHeader(2));
  Send(kMsgNamesRow, EncodeNameRecord({7, "Order to Cash"}));
  Send(kMsgNamesRow, EncodeNameRecord({8, "Customer table"}));
  Send(kMsgModelHeader, EncodeModelHeader({"C:\\m", "Model", "C:\\m\\HTML", "C:\\m\\WMF"}));
  Send(kMsgModelRow, Row(100101, 14, 7));
  Send(kMsgModelRow, Row(100102, 4, 8));
  form_.ShowData();
  // The header's first field is the path and its second the name. Only the type 14 row has a
  // picture, so the type 4 diagram is counted but not listed.
  EXPECT_EQ(form_.MemoLines(), (std::vector<std::string>{"Model", "C:\\m", "C:\\m\\HTML", "C:\\m\\WMF", "",
                                                         "diagrams: 2", "Business Process Order to Cash"}));
}

TEST_F(MainFormTest, DumpButtonsWriteTheirFilesOrShowTheError) {
  talvo::MemoryFileSystem fs;
  // Empty data is enough; every button still writes its files.
  ASSERT_TRUE(fs.MakeDir("c:").ok());
  EXPECT_TRUE(form_.DumpDict(fs));
  EXPECT_TRUE(form_.Save(fs));
  EXPECT_TRUE(form_.DdictCsv(fs));
  for (const char* f : {"c:\\dedar_dd.txt", "c:\\dedar_md.txt", "c:\\nm.csv", "c:\\dd.csv", "c:\\md.csv",
                        "c:\\ddnames.txt"}) {
    EXPECT_TRUE(fs.IsFile(f)) << f;
  }
  EXPECT_TRUE(box_.shown.empty());

  fs.read_only.push_back("c:\\dedar_dd.txt");
  // Removing dedar_md.txt shows whether DumpDict went on past the failed first file.
  ASSERT_TRUE(fs.Remove("c:\\dedar_md.txt").ok());
  EXPECT_FALSE(form_.DumpDict(fs));
  EXPECT_FALSE(fs.IsFile("c:\\dedar_md.txt"));  // the action stopped at the first file
  ASSERT_EQ(box_.shown.size(), 1u);
  EXPECT_EQ(box_.shown[0].caption, "TALVO Model Exporter");
  // The mask keeps only the icon part of the style, since kMbOk is set as well.
  EXPECT_EQ(box_.shown[0].style & 0xF0, talvo::kMbIconError);
}

TEST_F(MainFormTest, ExportButtonsRunTheirHandlersOnlyWhenEnabled) {
  int html = 0, word = 0;
  form_.SetHtmlExport([&html] { ++html; });
  form_.SetWordExport([&word] { ++word; });
  form_.btnHTMLClick();
  form_.btnWordClick();
  EXPECT_EQ(html + word, 0);
  // The model end mark enables the HTML and Word buttons, so each handler then runs exactly once.
  Send(kMsgModelEnd);
  form_.btnHTMLClick();
  form_.btnWordClick();
  EXPECT_EQ(html, 1);
  EXPECT_EQ(word, 1);
}

}  // namespace
}  // namespace dodozed
