/*
 * Tests how diagrams look up their names, 1-based ordering and first-match lookup, what Clear
 * keeps, which types have pictures, and the exact text and CSV dumps. All of it runs over a
 * dictionary holding four names.
 */
#include "dodozed/core/model_data.h"

#include <gtest/gtest.h>

#include "dodozed/core/data_dictionary.h"
#include "dodozed/core/type_texts.h"

namespace dodozed {
namespace {

// Sets only the ISN, type, subtype and name ISN. Every other field keeps the DiagramRecord
// default.
DiagramRecord Row(int32_t isn, uint8_t type, uint8_t subtype, int32_t name_isn = 0) {
  DiagramRecord r;
  r.ISN = isn;
  r.DiagramType = type;
  r.SubType = subtype;
  r.NameISN = name_isn;
  return r;
}

// dd_ is declared before model_, so it is constructed first and model_ gets a live dictionary.
// SetModel links the dictionary back to this model.
class ModelDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dd_.SetModel(&model_);
    // Name ISNs 1 to 4 are the ones the rows below refer to.
    dd_.AddName(NameRecord{1, "Order handling"});
    dd_.AddName(NameRecord{2, "OH"});
    dd_.AddName(NameRecord{3, "Jane Owner"});
    dd_.AddName(NameRecord{4, "Max Manager"});
  }
  TDataDictionary dd_;
  TModelData model_{&dd_};
};

TEST_F(ModelDataTest, RowLooksUpItsNamesWhenItArrives) {
  DiagramRecord r = Row(100101, 14, 1, 1);
  r.AltNameISN = 2;
  r.OwnerISN = 3;
  r.ManagerISN = 4;
  const TDiagramData& d = model_.AddDiagram(r);
  EXPECT_EQ(d.GetName(), "Order handling");
  EXPECT_EQ(d.GetAltName(), "OH");
  EXPECT_EQ(d.Owner, "Jane Owner");
  EXPECT_EQ(d.Manager, "Max Manager");
  EXPECT_EQ(d.Model, &model_);

  // ISN 99 is not in the dictionary yet, so the name text is empty.
  const TDiagramData& unknown = model_.AddDiagram(Row(100102, 14, 1, 99));
  EXPECT_EQ(unknown.GetName(), "");
  // A name that arrives after the row is not found for it.
  dd_.AddName(NameRecord{99, "late"});
  // The name was copied when the row arrived, so adding ISN 99 afterwards does not change it.
  EXPECT_EQ(model_.GetDiagram(2)->GetName(), "");
}

TEST_F(ModelDataTest, OrderAndFirstMatchOverManyRows) {
  // 1500 rows exceed the 1000 reserved, so the vector reallocates. The later checks show that
  // positions and pointers still hold.
  for (int i = 1; i <= 1500; ++i) model_.AddDiagram(Row(100000 + i, 14, 1));
  model_.AddDiagram(Row(100007, 18, 1));  // duplicate ISN: FindDiagram keeps the earlier
  ASSERT_EQ(model_.Count(), 1501);
  for (int i = 1; i <= 1500; ++i) ASSERT_EQ(model_.GetDiagram(i)->ISN, 100000 + i);
  EXPECT_EQ(model_.GetDiagram(1500)->ISN, 101500);
  // The duplicate at position 1501 does not replace position 7 in the index.
  EXPECT_EQ(model_.FindDiagram(100007), model_.GetDiagram(7));
  EXPECT_EQ(model_.GetDiagram(1501)->DiagramType, 18);
  // ISN 5 was never added.
  EXPECT_EQ(model_.FindDiagram(5), nullptr);
}

// Sets every text and folder, then checks that Clear empties the name, path, description, diagrams
// and index while both folders survive.
TEST_F(ModelDataTest, ClearKeepsTheFolders) {
  model_.SetModelName("Sales");
  model_.SetModelPath("C:\\models\\sales");
  model_.SetHtmlFolder("C:\\html");
  model_.SetPictureFolder("C:\\pics");
  model_.SetDescription(std::make_unique<std::vector<std::string>>(std::vector<std::string>{"a"}));
  model_.AddDiagram(Row(100101, 14, 1));
  model_.Clear();
  EXPECT_EQ(model_.Count(), 0);
  EXPECT_EQ(model_.Description(), nullptr);
  EXPECT_EQ(model_.ModelName(), "");
  EXPECT_EQ(model_.ModelPath(), "");
  EXPECT_EQ(model_.HtmlFolder(), "C:\\html");
  EXPECT_EQ(model_.PictureFolder(), "C:\\pics");
  // The index was cleared together with the diagrams, so the old ISN is gone. Adding it again
  // gives position 1.
  EXPECT_EQ(model_.FindDiagram(100101), nullptr);
  model_.AddDiagram(Row(100101, 14, 1));
  EXPECT_EQ(model_.FindDiagram(100101), model_.GetDiagram(1));
}

TEST_F(ModelDataTest, HasPictureDependsOnTheTypeOnly) {
  const int graphical[] = {1, 3, 5, 6, 14, 15, 18, 20, 22};
  // Covers types 0 to 29 with subtypes 0 to 5, so a subtype cannot change the result.
  for (int t = 0; t < 30; ++t) {
    bool expected = std::find(std::begin(graphical), std::end(graphical), t) != std::end(graphical);
    for (int s = 0; s <= 5; ++s) {
      // Built directly instead of through AddDiagram, so model_ stays empty.
      TDiagramData d(&model_, &dd_, Row(1, static_cast<uint8_t>(t), static_cast<uint8_t>(s)));
      EXPECT_EQ(d.HasPicture(), expected) << t << "-" << s;
    }
  }
}

TEST_F(ModelDataTest, Dumps) {
  // Type names are looked up at the end of this test, so the type texts must be loaded first.
  LoadTypeTexts();
  model_.SetModelName("Sales");
  model_.SetModelPath("C:\\models\\sales");
  DiagramRecord r = Row(100101, 14, 1, 1);
  r.AltNameISN = 2;
  r.OwnerISN = 3;
  r.ManagerISN = 4;
  // 255 checks that the byte prints unsigned. The -1 for ParentNameISN checks that signed fields
  // print with their sign.
  r.CompFlag = 255;
  r.ParentNameISN = -1;
  r.ParentISN = 100000;
  r.TitleISN = 77;
  // The semicolon shows up unquoted in the CSV.
  r.Title = "Title; with a semicolon";
  model_.AddDiagram(r);
  talvo::MemoryFileSystem fs;
  ASSERT_TRUE(model_.DumpText(fs, "c:\\dedar_md.txt").ok());
  // The folder "c:\\" already ends in a separator, so the file is "c:\\md.csv".
  ASSERT_TRUE(model_.SaveCsv(fs, "c:\\").ok());
  std::string s;
  ASSERT_TRUE(fs.Read("c:\\dedar_md.txt", &s).ok());
  EXPECT_EQ(s,
            "*** MODEL DATA ***\r\n"
            "model Sales, path C:\\models\\sales, total 1 diagrams\r\n"
            ">>>     ISN  LVL   na_ISN  a_n_ISN type subt   cf   sf  p_n_isn    p_isn  p_t p_st   ss   ds    t_isn\r\n"
            "\r\n"
            "name=Order handling, altname=OH\r\n"
            "Title    : Title; with a semicolon\r\n"
            "Manager  : Max Manager, Owner    : Jane Owner\r\n"
            ">>>  100101    0        1        2   14    1  255    0       -1   100000    0    0    0    0       77\r\n"
            "\r\n");
  ASSERT_TRUE(fs.Read("c:\\md.csv", &s).ok());
  EXPECT_EQ(s,
            "name;alt_name;title;manager;owner;ISN;level;name_isn;alt_name_isn;type;subtype;comp_flag;"
            "status_flag;p_n_isn;p_isn;p_t;p_st;spec_status;design_status;title_isn\r\n"
            "Order handling;OH;Title; with a semicolon;Max Manager;Jane Owner;"
            "100101;0;1;2;14;1;255;0;-1;100000;0;0;0;0;77\r\n");
  // Type 14 with subtype 1 maps to these type texts.
  EXPECT_EQ(model_.GetDiagram(1)->GetLongTypeName(), "Business Process");
  EXPECT_EQ(model_.GetDiagram(1)->GetShortTypeName(), "BP");
}

}  // namespace
}  // namespace dodozed
