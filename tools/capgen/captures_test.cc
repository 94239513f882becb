/*
 * Checks the generated captures by parsing them into messages, replaying them into a fresh form
 * and data module, and then inspecting what arrived. One test compares the bundled sample file
 * byte for byte with SampleCapture. Another checks the sample model's diagram order, dictionary
 * order, merged occurrences and the form's final state. A third checks that a synthetic capture is
 * the same each time and yields exactly the requested counts.
 */
#include "captures.h"

#include <gtest/gtest.h>

#include "common/filesystem.h"
#include "common/text.h"
#include "dodozed/core/capture.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/replay.h"
#include "dodozed/core/type_texts.h"

namespace {

// Members are built in declaration order, so data and box exist before form is given references to
// them; putting form first would hand it unbuilt objects.
struct Replayed {
  dodozed::TDataModule1 data;
  talvo::FakeMessageBox box;
  dodozed::MainForm form{data, box};
};

// ASSERT_TRUE in a void helper returns only from Replay, not from the test, so on a parse failure
// r stays empty and the caller's own checks then fail.
void Replay(const std::string& capture, Replayed* r) {
  std::vector<dodozed::CaptureMessage> messages;
  ASSERT_TRUE(dodozed::ParseCapture(capture, &messages).ok());
  dodozed::ReplayMessages(r->form, messages);
}

TEST(CapturesTest, BundledSampleIsTheGeneratedOne) {
  // Regenerate with: capgen sample dodozed/samples/nordwind.capture
  auto fs = talvo::NewSystemFileSystem();
  std::string stored;
  ASSERT_TRUE(fs->Read(DODOZED_SAMPLE_CAPTURE, &stored).ok());
  // Using == inside EXPECT_TRUE reports a mismatch without printing both whole captures.
  EXPECT_TRUE(stored == capgen::SampleCapture());
}

TEST(CapturesTest, SampleModelArrivesWhole) {
  dodozed::LoadTypeTexts();
  Replayed r;
  Replay(capgen::SampleCapture(), &r);
  const dodozed::TModelData& m = r.data.ModelData;
  EXPECT_EQ(m.ModelName(), "Nordwind Trading");
  // Counts only the model rows; the two presentation diagrams arrive as separate rows and are
  // counted on the next line.
  EXPECT_EQ(m.Count(), 16);
  EXPECT_EQ(r.data.PresentationData.Count(), 2);
  ASSERT_NE(m.Description(), nullptr);
  // The sample sends seven text lines, including one empty line, in its description block.
  EXPECT_EQ(m.Description()->size(), 7u);
  for (int32_t i = 1; i <= m.Count(); ++i) {
    const dodozed::TDiagramData* d = m.GetDiagram(i);
    EXPECT_FALSE(d->GetName().empty()) << d->ISN;
    // Parents come before their children.
    if (d->ParentISN > 100000) {
      EXPECT_LT(m.FindDiagramIndex(d->ParentISN), i) << d->ISN;
    }
  }
  EXPECT_EQ(m.FindDiagram(100110)->Owner, "Anna Berger");
  EXPECT_EQ(m.FindDiagram(100110)->AltName, "O2C");
  EXPECT_TRUE(r.box.shown.empty());  // every diagram type is known
  EXPECT_EQ(r.form.StatusText(), "Model received. Ready for export ...");
  EXPECT_TRUE(r.form.HtmlEnabled());
  EXPECT_EQ(r.form.MemoLines().back(), "Message received: 3 0 3");
  const dodozed::TDataDictionary& dd = r.data.DataDictionary;
  EXPECT_EQ(dd.GetNameByISN(5301), "Sales");
  EXPECT_EQ(dd.Names(dd.FindName(5501)).NumRefs, 4);
  EXPECT_EQ(dd.Names(dd.FindName(5501)).EntryCount, 3);  // two occurrences in one diagram merge
  // Sorted by name as a host sends them, so the by-name pages get one heading per letter.
  for (int32_t i = 2; i <= dd.NameCount(); ++i)
    EXPECT_LE(talvo::CompareText(dd.Names(i - 1).Name, dd.Names(i).Name), 0) << dd.Names(i).Name;
}

TEST(CapturesTest, SyntheticModelHasTheAskedSize) {
  Replayed r;
  capgen::SyntheticSize size{2000, 10000, 400, 7};
  std::string c = capgen::SyntheticCapture(size);
  EXPECT_EQ(c, capgen::SyntheticCapture(size));  // the same size gives the same capture
  Replay(c, &r);
  const dodozed::TDataDictionary& dd = r.data.DataDictionary;
  EXPECT_EQ(dd.NameCount(), 2000);
  EXPECT_EQ(dd.FullDefRefCount(), 10000);
  EXPECT_LT(dd.DefRefCount(), 10000);  // repeated occurrences merged
  EXPECT_EQ(r.data.ModelData.Count(), 400);
  int64_t total = 0;
  for (int32_t i = 1; i <= dd.NameCount(); ++i) {
    const dodozed::TNameRec& n = dd.Names(i);
    int64_t counted = 0;
    // A name's merged entries are contiguous from FirstEntry, and their Count values add back up
    // to the occurrences sent for that name.
    for (int32_t k = n.FirstEntry; k < n.FirstEntry + n.EntryCount; ++k) counted += dd.DefRefs(k).Count;
    ASSERT_EQ(counted, n.NumDefRefs) << i;
    ASSERT_EQ(n.NumDefs + n.NumRefs, n.NumDefRefs) << i;
    total += counted;
  }
  // The sum over all names equals the requested defrefs, so merging loses no occurrence.
  EXPECT_EQ(total, 10000);
  EXPECT_TRUE(r.form.HtmlEnabled());
}

}  // namespace
