/*
 * Tests the type-text lookups against the built-in texts, with a fake message box installed so
 * that each error can be counted and read. SetUp reloads the built-in tables before every test and
 * TearDown puts the default box back, so a test that loads its own texts does not affect the next
 * one.
 */
#include "dodozed/core/type_texts.h"

#include <gtest/gtest.h>

#include "common/messagebox.h"

namespace dodozed {
namespace {

class TypeTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTypeTexts();
    SetTypeTextMessageBox(&box_);
  }
  void TearDown() override { SetTypeTextMessageBox(nullptr); }
  talvo::FakeMessageBox box_;
};

TEST_F(TypeTextsTest, ShortNames) {
  struct Case {
    int type, subtype;
    const char* text;
  } cases[] = {{3, 1, "DD"}, {3, 4, "ER"}, {22, 4, "PCK"}, {22, 5, "CL"}, {14, 1, "BP"},
               {18, 2, "ORG"}, {13, 1, "ID"}, {29, 1, "EXT"}};
  // 22-5 gives CL because only subtype 4 is PCK. 18-2 gives ORG because the subtype is ignored
  // outside types 3 and 22. 13-1 gives ID without an error even though type 13 has no long name.
  for (const Case& c : cases) EXPECT_EQ(ShortTypeName(c.type, c.subtype), c.text) << c.type << "-" << c.subtype;
  EXPECT_TRUE(box_.shown.empty());
}

TEST_F(TypeTextsTest, UnknownPairsShowTheErrorEachTime) {
  struct Case {
    int type, subtype;
    bool short_name;
    const char* result;
    const char* message;
  } cases[] = {
      {13, 1, false, "unknown", "error: unknown diagram type: 13-1"},
      {14, 0, false, "unknown", "error: unknown diagram type: 14-0"},
      {30, 1, false, "unknown", "error: unknown diagram type: 30-1"},
      {0, 1, true, "", "error: unknown diagram type: 0-1"},
      {30, 1, true, "", "error: unknown diagram type: 30-1"},
  };
  for (const Case& c : cases) {
    // Cleared on each pass so that the size check counts the box of this call alone.
    box_.shown.clear();
    std::string got = c.short_name ? ShortTypeName(c.type, c.subtype) : LongTypeName(c.type, c.subtype);
    EXPECT_EQ(got, c.result);
    ASSERT_EQ(box_.shown.size(), 1u) << c.message;
    EXPECT_EQ(box_.shown[0].text, c.message);
    EXPECT_EQ(box_.shown[0].style & 0xF0, talvo::kMbIconError);
  }
}

TEST_F(TypeTextsTest, LongAndObjectTypeNames) {
  EXPECT_EQ(LongTypeName(22, 5), "Presentation Diagram");
  EXPECT_EQ(LongTypeName(3, 2), "Entity-Relationship Diagram");
  EXPECT_EQ(ObjectTypeName(161), "Organizational unit");
  EXPECT_EQ(ObjectTypeName(0), "no type");
  EXPECT_EQ(ObjectTypeName(985), "External link");
  // 300 is below 986 but not listed, so it returns an empty text. 990 and 1000 lie between the end
  // of the table and the diagram range, so they return "unknown (n)".
  EXPECT_EQ(ObjectTypeName(300), "");
  EXPECT_EQ(ObjectTypeName(990), "unknown (990)");
  EXPECT_EQ(ObjectTypeName(1000), "unknown (1000)");
  EXPECT_EQ(ObjectTypeName(1113), "Business Process");
  EXPECT_TRUE(box_.shown.empty());
  // 1000 + 8 * 13 + 1 decodes to type 13, subtype 1, which has no long name, so this is the only
  // call in the test that shows a box.
  EXPECT_EQ(ObjectTypeName(1000 + 8 * 13 + 1), "unknown");
  EXPECT_EQ(box_.shown.size(), 1u);
}

TEST_F(TypeTextsTest, TextsComeFromTheLoader) {
  // The program loads them from its string resources; an entry that is missing stays empty.
  LoadTypeTexts([](int id) { return id == LongTypeTextId(14, 1) ? std::string("Geschaeftsprozess") : std::string(); });
  EXPECT_EQ(LongTypeName(14, 1), "Geschaeftsprozess");
  // The loader supplied no text for 15-1, and the reset in LoadTypeTexts removed the built-in one,
  // so the lookup reports an unknown pair.
  EXPECT_EQ(LongTypeName(15, 1), "unknown");
  EXPECT_EQ(ObjectTypeName(161), "");
  LoadTypeTexts();
  EXPECT_EQ(LongTypeName(15, 1), "Task Details");
}

TEST_F(TypeTextsTest, TextHelpers) {
  EXPECT_EQ(HtmlText("Say \"hi\"_now"), "Say \"\"hi\"\"&nbsp;now");
  EXPECT_EQ(HtmlText("a\"b_c"), "a\"\"b&nbsp;c");
  EXPECT_EQ(UnderscoreToSpace("plain text"), "plain text");
  EXPECT_EQ(UnderscoreToSpace("_a__b_"), " a  b ");
}

}  // namespace
}  // namespace dodozed
