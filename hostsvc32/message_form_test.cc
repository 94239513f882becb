/*
 * Checks how a TAB-separated choice list becomes the items of the decision form and which reply
 * codes the form gives. SplitChoices is tested on its own for trimming, the 18-choice limit and
 * the 200-character cut, then through the TMessageForm constructor, which falls back to the
 * designed six items when the split yields nothing.
 */
#include "hostsvc32/message_form.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace hostsvc32 {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// In the last case the TAB after B leaves an empty final choice, which ends the list; in "\tA" the
// first choice is already empty, so nothing remains.
TEST(SplitChoicesTest, SplitsTrimsAndEndsAtTheFirstEmptyChoice) {
  struct Case {
    const char* list;
    std::vector<std::string> choices;
  } cases[] = {
      {"Yes\t No\t Yes to All\t No to All", {"Yes", "No", "Yes to All", "No to All"}},
      {"  One  ", {"One"}},
      {"A\t\tB", {"A"}},
      {"\tA", {}},
      {"", {}},
      {"A\t \r\n B \t", {"A", "B"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitChoices(c.list), c.choices) << c.list;
}

// The split loop runs 18 times, so the nineteenth number is never split off from the eighteenth.
TEST(SplitChoicesTest, TakesEighteenChoicesAtMost) {
  std::string list;
  std::vector<std::string> expected;
  for (int i = 1; i <= 19; ++i) {
    list += (i > 1 ? "\t" : "") + std::to_string(i);
    if (i <= 18) expected.push_back(std::to_string(i));
  }
  EXPECT_THAT(SplitChoices(list), ElementsAreArray(expected));
}

TEST(SplitChoicesTest, TextAfterATabIsCutTo200CharactersBeforeSplitting) {
  std::string filler(195, 'x');
  // The second choice ends inside the first 200 characters after the first TAB; the third
  // begins beyond them and is lost with the rest.
  std::string list = "A\t" + filler + "\tBBBBBBB\tC";
  // After the first TAB, the 195 x's, a TAB and BBBB fill exactly the 200 characters kept.
  EXPECT_THAT(SplitChoices(list), ElementsAre("A", filler, "BBBB"));
}

TEST(TMessageFormTest, GivenChoicesReplaceTheDesignedItems) {
  TMessageForm form("TALVO Modeler", "Copy?", "Yes\t No\t Yes to All\t No to All");
  EXPECT_EQ(form.caption(), "TALVO Modeler");
  EXPECT_EQ(form.question(), "Copy?");
  EXPECT_EQ(form.items().size(), 4u);
  EXPECT_EQ(form.item_index(), 0);
  EXPECT_EQ(form.ButtonOKClick(), 1);
  form.set_item_index(2);
  EXPECT_EQ(form.ButtonOKClick(), 3);
  EXPECT_EQ(TMessageForm::ButtonCancelClick(), 0);
}

TEST(TMessageFormTest, NoChoicesKeepTheDesignedItems) {
  for (const char* list : {"", "\tA"}) {
    TMessageForm form("c", "q", list);
    EXPECT_THAT(form.items(),
                ElementsAre("Ignore", "Ignore All", "Overwrite", "Overwrite All", "Modify Name", "Modify All Names"));
    form.set_item_index(4);
    EXPECT_EQ(form.ButtonOKClick(), 5);
    form.set_item_index(-1);
    EXPECT_EQ(form.ButtonOKClick(), 0) << "OK without a selected item answers as cancel";
  }
}

}  // namespace
}  // namespace hostsvc32
