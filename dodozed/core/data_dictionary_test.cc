/*
 * Tests TDataDictionary through its public calls only. They check how raw occurrences merge into
 * per-name entries, how ISNs are looked up, what happens to occurrences sent before any name and
 * across Reset, and the exact bytes of the text and CSV dumps. Name and Occ build the incoming
 * records; Occ leaves every field except diagram, group and class at its default, so the dumps
 * show zeros there.
 */
#include "dodozed/core/data_dictionary.h"

#include <gtest/gtest.h>

#include "common/filesystem.h"

namespace dodozed {
namespace {

NameRecord Name(int32_t isn, const std::string& text) { return NameRecord{isn, text}; }

DefRefRecord Occ(int32_t diagram, uint16_t group, uint8_t cls) {
  DefRefRecord r;
  r.diagr_isn = diagram;
  r.group = group;
  r.defref_class = cls;
  return r;
}

// Worked numbers for Invoice: its five rows make four entries: (100200,164,3)=1,
// (100200,164,20)=2, (100300,164,15)=1, (100300,164,16)=1. Classes 3 and 15 count as definitions
// (2) and 20, 20 and 16 as references (3). FirstEntry is 2 because Customer's single entry takes
// position 1. There are 1+4=5 entries and 3+5=8 raw rows.
TEST(DataDictionaryTest, MergesOccurrencesByDiagramGroupAndClass) {
  TDataDictionary dd;
  dd.Prepare(3);
  dd.AddName(Name(11, "Customer"));
  for (int i = 0; i < 3; ++i) dd.AddDefRef(Occ(100200, 161, 3));
  dd.AddName(Name(12, "Invoice"));
  dd.AddDefRef(Occ(100200, 164, 3));
  dd.AddDefRef(Occ(100200, 164, 20));  // same diagram and group, a reference: own entry
  dd.AddDefRef(Occ(100300, 164, 15));  // 15 is still a definition
  dd.AddDefRef(Occ(100300, 164, 16));  // 16 is a reference
  // The matching entry is not the last one added, so merging searches all of the current name's
  // entries, not only the newest.
  dd.AddDefRef(Occ(100200, 164, 20));  // merges into the second entry

  ASSERT_EQ(dd.NameCount(), 2);
  const TNameRec& a = dd.Names(1);
  EXPECT_EQ(a.NumDefRefs, 3);
  EXPECT_EQ(a.NumDefs, 3);
  EXPECT_EQ(a.NumRefs, 0);
  EXPECT_EQ(a.EntryCount, 1);
  EXPECT_EQ(dd.DefRefs(a.FirstEntry).Count, 3u);

  const TNameRec& b = dd.Names(2);
  EXPECT_EQ(b.NumDefRefs, 5);
  EXPECT_EQ(b.NumDefs, 2);
  EXPECT_EQ(b.NumRefs, 3);
  ASSERT_EQ(b.EntryCount, 4);
  EXPECT_EQ(b.FirstEntry, 2);
  const uint32_t counts[] = {1, 2, 1, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dd.DefRefs(b.FirstEntry + i).Count, counts[i]) << i;
    EXPECT_EQ(dd.DefRefs(b.FirstEntry + i).NameNum, 2);
  }
  EXPECT_EQ(dd.DefRefCount(), 5);
  EXPECT_EQ(dd.FullDefRefCount(), 8);
}

TEST(DataDictionaryTest, NameLookupKeepsTheFirstMatch) {
  TDataDictionary dd;
  // Prepare(1) announces a single slot, yet three names still fit.
  dd.Prepare(1);  // fewer announced than sent: the lists grow
  dd.AddName(Name(5, "first"));
  dd.AddName(Name(5, "second"));
  dd.AddName(Name(-3, "negative"));
  EXPECT_EQ(dd.NameCount(), 3);
  EXPECT_EQ(dd.GetNameByISN(5), "first");
  EXPECT_EQ(dd.GetNameByISN(-3), "negative");
  EXPECT_EQ(dd.GetNameByISN(6), "");
  // ISN 0 matches nothing because slot 0 is never put in the index, even though its ISN field is
  // 0.
  EXPECT_EQ(dd.GetNameByISN(0), "");  // the unused slot 0 is no name
  dd.Reset();
  EXPECT_EQ(dd.GetNameByISN(5), "");
  EXPECT_EQ(dd.NameCount(), 0);
}

TEST(DataDictionaryTest, OccurrencesBeforeAnyNameGoToSlotZeroOnly) {
  TDataDictionary dd;
  dd.AddDefRef(Occ(100200, 161, 3));
  dd.AddName(Name(7, "Sales"));
  dd.AddDefRef(Occ(100200, 161, 3));
  // The stray row is kept in the full list under name number 0 and is not credited to the name
  // added after it.
  EXPECT_EQ(dd.FullDefRefs(1).NameNum, 0);
  EXPECT_EQ(dd.Names(1).NumDefRefs, 1);
  EXPECT_EQ(dd.DefRefs(dd.Names(1).FirstEntry).NameNum, 1);
  // In the defref CSV, slot 0 appears as namenum 0 with name_isn 0 in the first data row, right
  // after the header's CRLF.
  EXPECT_NE(dd.DefRefsCsv().find("\r\n0;0;100200;161;3;"), std::string::npos);
}

TEST(DataDictionaryTest, ResetForgetsOccurrencesOfSlotZero) {
  // A stray occurrence before the first name of one transmission must not make a later
  // stray occurrence merge into entries that now belong to another name.
  TDataDictionary dd;
  dd.AddDefRef(Occ(100200, 161, 3));
  dd.Reset();
  dd.AddName(Name(7, "Sales"));
  dd.AddDefRef(Occ(100200, 161, 3));
  dd.Reset();
  dd.AddDefRef(Occ(100200, 161, 3));
  dd.AddName(Name(8, "Stock"));
  dd.AddDefRef(Occ(100200, 161, 3));
  EXPECT_EQ(dd.DefRefCount(), 2);
  // Stock's occurrence gets an entry of its own with count 1, rather than merging into the slot-0
  // entry that has the same diagram, group and class.
  EXPECT_EQ(dd.DefRefs(dd.Names(1).FirstEntry).Count, 1u);
  // Only the stray row sent after the second Reset is counted; the one from the first transmission
  // was dropped by Reset.
  EXPECT_EQ(dd.Names(0).NumDefRefs, 1);
}

// The counts follow DefRefClass, not def_or_ref: row 1 has def_or_ref 1 with class 3 and counts as
// a definition. Row 2 has def_or_ref 0 with class 200 and counts as a reference, giving "1 defs, 1
// refs".
TEST(DataDictionaryTest, Dumps) {
  TDataDictionary dd;
  dd.Prepare(2);
  dd.AddName(Name(11, "Customer"));
  DefRefRecord r = Occ(100200, 161, 3);
  r.def_or_ref = 1;
  // 65535 is the largest uint16 value, so the dumps must print symbol_id unsigned.
  r.symbol_id = 65535;
  r.parent_id = 2;
  r.def_id = 3;
  for (int i = 0; i < 10; ++i) r.attrs[i] = i;
  // A negative attribute checks that attrs are written signed.
  r.attrs[9] = -1;
  dd.AddDefRef(r);
  dd.AddDefRef(Occ(100201, 208, 200));

  talvo::MemoryFileSystem fs;
  ASSERT_TRUE(dd.DumpNames(fs, "c:\\ddnames.txt").ok());
  ASSERT_TRUE(dd.DumpText(fs, "c:\\dedar_dd.txt").ok());
  ASSERT_TRUE(dd.SaveCsv(fs, "c:\\").ok());
  std::string s;
  ASSERT_TRUE(fs.Read("c:\\ddnames.txt", &s).ok());
  EXPECT_EQ(s, "isn; name\r\n11;Customer\r\n");
  ASSERT_TRUE(fs.Read("c:\\dedar_dd.txt", &s).ok());
  EXPECT_EQ(s,
            "\r\n"
            "Customer (isn=11)\r\n"
            "  2 defrefs (1 defs, 1 refs)\r\n"
            "     dgr=100200, group=161, class=3, count=1\r\n"
            "     dgr=100201, group=208, class=200, count=1\r\n"
            "***************************\r\n"
            "diagr_isn, group, defref_class, def_or_ref, symbol_id, parent_id, def_id, attr* \r\n"
            "---------------------------\r\n"
            "  100200      161        3  1    65535        2        3 ( 0 1 2 3 4 5 6 7 8 -1 )\r\n"
            "  100201      208      200  0        0        0        0 ( 0 0 0 0 0 0 0 0 0 0 )\r\n"
            "***************************\r\n"
            "Total: fulldefrefs=       2, defrefs=       2, names=       1\r\n");
  ASSERT_TRUE(fs.Read("c:\\nm.csv", &s).ok());
  EXPECT_EQ(s, "ISN;name;num_defrefs;num_defs;num_refs\r\n11;Customer;2;1;1\r\n");
  ASSERT_TRUE(fs.Read("c:\\dd.csv", &s).ok());
  EXPECT_EQ(s,
            "namenum;name_isn;diagr_isn;group;defref_class;def_or_ref;symbol_id;parent_id;def_id;"
            "a01;a02;a03;a04;a05;a06;a07;a08;a09;a10\r\n"
            "1;11;100200;161;3;1;65535;2;3;0;1;2;3;4;5;6;7;8;-1\r\n"
            "1;11;100201;208;200;0;0;0;0;0;0;0;0;0;0;0;0;0;0\r\n");
}

// nm.csv is written before dd.csv, so a failure on the names file stops SaveCsv before the defref
// file is created. Even an empty dictionary tries to write both files.
TEST(DataDictionaryTest, DumpThatCannotBeWrittenReportsTheError) {
  TDataDictionary dd;
  talvo::MemoryFileSystem fs;
  fs.read_only.push_back("c:\\nm.csv");
  talvo::Status st = dd.SaveCsv(fs, "c:\\");
  EXPECT_FALSE(st.ok());
  EXPECT_FALSE(fs.IsFile("c:\\dd.csv"));
}

}  // namespace
}  // namespace dodozed
