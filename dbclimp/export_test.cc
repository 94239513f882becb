/*
 * Tests Export through a Harness of fake data access, message boxes, file system and working
 * folder. Each test reads tables under chosen role mappings and checks the records, the warning
 * boxes and the written diagram text. Eif and Readable convert between separator bytes and a
 * readable notation, and Count and Ends scan written text. The cases cover value checks,
 * identifiers, the exact main diagram, list entry forms and finding rows by key. They also cover
 * how refused rows and damaged tables end reading, the limits, memory use, separate diagram
 * numbering, titles, the continue question, and write and folder failures.
 */
#include "dbclimp/export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "dbclimp/messages.h"
#include "dbclimp/test_harness.h"

namespace talvo::dbclimp {
namespace {

using testing::Harness;
using testing::HeapInUse;

// Expected EIF written readably: '#' FS, '~' GS, '^' RS, and each line end CR LF.
std::string Eif(const std::string& readable) {
  std::string out;
  for (char c : readable) {
    if (c == '#') {
      out.push_back(0x1C);
    } else if (c == '~') {
      out.push_back(0x1D);
    } else if (c == '^') {
      out.push_back(0x1E);
    } else if (c == '\n') {
      // '\n' becomes CR LF, so expected text is written with ordinary line ends and still compares
      // equal to the written bytes.
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The readable form of written EIF (the inverse of Eif).
std::string Readable(const std::string& eif) {
  std::string out;
  for (size_t i = 0; i < eif.size(); ++i) {
    char c = eif[i];
    if (c == 0x1C) {
      out.push_back('#');
    } else if (c == 0x1D) {
      out.push_back('~');
    } else if (c == 0x1E) {
      out.push_back('^');
    } else if (c == '\r' && i + 1 < eif.size() && eif[i + 1] == '\n') {
      continue;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // Searching again from p + 1 also counts overlapping matches. Callers end a pattern with GS, so
  // "RECORD_ID=1" plus GS does not also match RECORD_ID=10.
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The FROM_BOX_ID and DESTINATION_BOX_ID pairs of the associations, in order.
std::vector<std::pair<int, int>> Ends(const std::string& text) {
  std::vector<std::pair<int, int>> out;
  const std::string from = "FROM_BOX_ID=", to = "DESTINATION_BOX_ID=";
  for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + 1)) {
    // The destination taken is the first one after this FROM_BOX_ID; atoi stops at the GS after
    // the digits.
    size_t q = text.find(to, p);
    if (q == std::string::npos) break;
    out.emplace_back(std::atoi(text.c_str() + p + from.size()), std::atoi(text.c_str() + q + to.size()));
  }
  return out;
}

// The two font objects that close each diagram, in readable form: font 1 at weight 700, then font
// 2 at 400, whose doubled RS ("^^") ends the text.
const char kFonts[] =
    "TYPE=FONT~\nFONT_NR=1~\n"
    "HEIGHT=-11~WIDTH=0~ESCAPEMENT=0~ORIENTATION=0~WEIGHT=700~ITALIC=0~UNDERLINE=0~\n"
    "STRIKEOUT=0~CHARSET=0~OUTPRECISION=0~CLIPPRECISION=0~\n"
    "QUALITY=0~PITCH_AND_FAMILY=2~FACENAME=Arial~\n^\n"
    "TYPE=FONT~\nFONT_NR=2~\n"
    "HEIGHT=-11~WIDTH=0~ESCAPEMENT=0~ORIENTATION=0~WEIGHT=400~ITALIC=0~UNDERLINE=0~\n"
    "STRIKEOUT=0~CHARSET=0~OUTPRECISION=0~CLIPPRECISION=0~\n"
    "QUALITY=0~PITCH_AND_FAMILY=2~FACENAME=Arial~\n^^";

TEST(AcceptValue, LengthAndPrintableCodes) {
  // Values at each edge: 1024 against 1025 characters, codes 32, 33 and 126, tab, line feed, 127,
  // a byte of 128 and up, and a NUL kept by building the string with an explicit length of 5.
  struct Case {
    std::string value;
    bool accepted;
  } cases[] = {
      {"", true},
      {std::string(1024, 'a'), true},
      {std::string(1025, 'a'), false},
      {" !~", true},
      {"a\tb", false},
      {"line\nbreak", false},
      {std::string("del\x7F"), false},
      {std::string("caf\xE9"), false},
      {std::string("nul\0x", 5), false},
  };
  for (const Case& c : cases) {
    // Starting from "old" shows that a refused value empties the target.
    std::string target = "old";
    // On failure the size is printed, since the values themselves may be unprintable.
    EXPECT_EQ(AcceptValue(&target, c.value), c.accepted) << c.value.size();
    EXPECT_EQ(target, c.accepted ? c.value : "");
  }
}

TEST(MakeIdentifier, Examples) {
  // The last two cases show the "X" prefix counted in the limit: "9abc" with limit 2 gives "X9".
  struct Case {
    const char* text;
    size_t limit;
    const char* expected;
  } cases[] = {
      {"order date", 65, "order_date"}, {"2nd", 65, "X2nd"},   {"3.5", 65, "X3_5"},
      {"1st Customer", 65, "X1st_Customer"}, {"", 65, ""}, {"_x", 65, "X_x"},
      {"abc", 2, "ab"},                   {"9abc", 2, "X9"},
  };
  for (const Case& c : cases) EXPECT_EQ(MakeIdentifier(c.text, c.limit), c.expected) << c.text;
  // A 70-character text is cut to 65.
  EXPECT_EQ(MakeIdentifier(std::string(70, 'q'), 65), std::string(65, 'q'));
}

// Two classes, one relation, most roles mapped: the whole main diagram byte for byte.
TEST(WriteNextDiagram, MainDiagramExactly) {
  // The second class has no stereotype or description, which shows as an empty PALETTENAME,
  // STEREOTYPE=<<>> and an empty DESCRIPTION. Stereotypes of attributes, operations and relations,
  // and properties of operations and relations, are not mapped and appear nowhere.
  Harness h;
  auto& classes = h.data.AddTable("orders", "classes", {"name", "stype", "desc", "props", "akey", "okey", "rkey"});
  classes.rows = {{"Customer", "entity", "Buys things", "persistence=persistent", "C", "C", "c1"},
                  {"Sales Order", std::nullopt, std::nullopt, "", "O", "O", "o1"}};
  auto& attrs = h.data.AddTable("orders", "attrs", {"key", "name", "type", "value", "props"});
  attrs.rows = {{"C", "customer id", "int", "0", "primarykey"}, {"C", "name", "string", std::nullopt, ""}};
  auto& ops = h.data.AddTable("orders", "ops", {"key", "name", "params", "ret"});
  ops.rows = {{"O", "total", "", "decimal"}};
  auto& rels = h.data.AddTable("orders", "rels", {"from", "to", "r1", "r2", "name"});
  rels.rows = {{"c1", "o1", "buyer", "orders", "places"}};
  h.Choose("classes", "attrs", "ops", "rels");
  for (auto [r, f] : {std::pair{ClassNameE, "name"}, {ClassSTE, "stype"}, {ClassDescE, "desc"}, {ClassPropE, "props"},
                      {AttrIDE, "akey"}, {OpIDE, "okey"}, {RelIDE, "rkey"}, {AttrIDE2, "key"}, {AttrNameE, "name"},
                      {AttrTypeE, "type"}, {AttrValE, "value"}, {AttrPropE, "props"}, {OpIDE2, "key"},
                      {OpNameE, "name"}, {OpParamE, "params"}, {OpVTE, "ret"}, {FromE, "from"}, {ToE, "to"},
                      {Role1E, "r1"}, {Role2E, "r2"}, {RelNameE, "name"}})
    h.Map(r, f);
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  h.lib.exporter.NormaliseNames();
  EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  // NormaliseNames made "customer id" customer_id, the value "0" X0 and "Sales Order" Sales_Order.
  // The missing value of name leaves " = " with nothing after it. Relation c1 to o1 links box 101
  // to box 102 as record 3.
  std::string expected = std::string(
      "#NAME=Diagram_0_Main~\nTYPE=CL~SUBTYPE=CLASSES~\n"
      "DGR_ZOOM=1000~DGR_PRINTZOOM=1000~DGR_PAGEORIENT=0~DGR_LAYOUT=1~DGR_SHOWALLTEXT=1~\n#\n^\n"
      "TYPE=CLASS~RECORD_ID=1~SYMBOLID=101~\nPALETTENAME=entity~\n"
      "LINE_COLOUR=0~TEXT_COLOUR=0~BKG_COLOUR=12648447~\n"
      "TEXT_VISIBILITY=2~STEREOTYPE=<<entity>>~NAME=Customer~\n"
      "DESCRIPTION=Buys things~\n"
      "ATTRIBUTES=customer_id: int = X0 {primarykey}\nname: string =  {}~\n"
      "ANNOTATION={persistence=persistent}~\n"
      "FONT_NR1=2~FONT_NR2=2~FONT_NR3=2~FONT_NR4=2~FONT_NR5=2~FONT_NR6=1~FONT_NR7=2~\n^\n"
      "TYPE=CLASS~RECORD_ID=2~SYMBOLID=102~\nPALETTENAME=~\n"
      "LINE_COLOUR=0~TEXT_COLOUR=0~BKG_COLOUR=12648447~\n"
      "TEXT_VISIBILITY=2~STEREOTYPE=<<>>~NAME=Sales_Order~\n"
      "DESCRIPTION=~\n"
      "OPERATIONS=total(): decimal~\n"
      "ANNOTATION={}~\n"
      "FONT_NR1=2~FONT_NR2=2~FONT_NR3=2~FONT_NR4=2~FONT_NR5=2~FONT_NR6=1~FONT_NR7=2~\n^\n"
      "TYPE=ASSOCIATION~RECORD_ID=3~SYMBOLID=103~\nPALETTENAME=relstype~\n"
      "FROM_BOX_ID=101~DESTINATION_BOX_ID=102~\n"
      "LINE_COLOUR=0~TEXT_COLOUR=0~BKG_COLOUR=14737632~\n"
      "TEXT=buyer~\nTEXT1=orders~\nNAME=places~\n"
      "FONT_NR1=2~FONT_NR2=2~FONT_NR3=2~FONT_NR4=2~FONT_NR6=2~FONT_NR7=2~FONT_NR8=2~\n^\n") +
      kFonts;
  // The readable comparison gives a legible failure; the Eif comparison checks the exact bytes, CR
  // LF included.
  EXPECT_EQ(Readable(h.Diagram()), expected);
  EXPECT_EQ(h.Diagram(), Eif(expected));
  EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 0);  // separate class diagrams are off
}

TEST(WriteNextDiagram, EmptyClassTableGivesMainDiagramWithoutBoxes) {
  // With no rows the main diagram is only its header and fonts; the next call answers 0 because
  // diagram 1 exceeds a class count of 0.
  Harness h;
  h.data.AddTable("orders", "classes", {"name"});
  h.Choose("classes");
  h.Map(ClassNameE, "name");
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  EXPECT_EQ(Readable(h.Diagram()),
            std::string("#NAME=Diagram_0_Main~\nTYPE=CL~SUBTYPE=CLASSES~\n"
                        "DGR_ZOOM=1000~DGR_PRINTZOOM=1000~DGR_PAGEORIENT=0~DGR_LAYOUT=1~DGR_SHOWALLTEXT=1~\n#\n^\n") +
                kFonts);
  EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 0);
}

// The optional parts of attribute and operation entries.
TEST(WriteNextDiagram, ListEntryForms) {
  // Each case maps the key roles plus its own roles on class K, which has one attribute row and
  // one operation row. It then looks for the whole list line.
  struct Case {
    std::vector<Role> roles;
    const char* expected;
  } cases[] = {
      {{AttrNameE, AttrTypeE}, "ATTRIBUTES=id: int~"},
      {{AttrPropE}, "ATTRIBUTES= {pk}~"},
      {{AttrSTE, AttrNameE, AttrValE}, "ATTRIBUTES=<<key>> id = X0~"},
      {{OpNameE}, "OPERATIONS=run~"},
      {{OpNameE, OpParamE, OpVTE, OpPropE}, "OPERATIONS=run(a : int): bool {query}~"},
      {{OpSTE, OpNameE}, "OPERATIONS=<<cmd>> run~"},
  };
  for (const Case& c : cases) {
    Harness h;
    h.data.AddTable("orders", "classes", {"name", "key"}).rows = {{"K", "k"}};
    h.data.AddTable("orders", "attrs", {"key", "name", "type", "value", "props", "st"}).rows = {
        {"k", "id", "int", "0", "pk", "key"}};
    h.data.AddTable("orders", "ops", {"key", "name", "params", "ret", "props", "st"}).rows = {
        {"k", "run", "a : int", "bool", "query", "cmd"}};
    h.Choose("classes", "attrs", "ops");
    for (Role r : {ClassNameE}) h.Map(r, "name");
    h.Map(AttrIDE, "key");
    h.Map(OpIDE, "key");
    h.Map(AttrIDE2, "key");
    h.Map(OpIDE2, "key");
    // Field names by role, so each case maps just the roles it lists.
    const char* fields[kRoleCount] = {};
    fields[AttrNameE] = fields[OpNameE] = "name";
    fields[AttrTypeE] = "type";
    fields[AttrValE] = "value";
    fields[AttrPropE] = fields[OpPropE] = "props";
    fields[AttrSTE] = fields[OpSTE] = "st";
    fields[OpParamE] = "params";
    fields[OpVTE] = "ret";
    for (Role r : c.roles) h.Map(r, fields[r]);
    // After NormaliseNames the value "0" reads X0, while the parameters keep "a : int" because
    // they are not made identifiers.
    ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
    h.lib.exporter.NormaliseNames();
    ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
    std::string text = Readable(h.Diagram());
    // The surrounding newlines make the expected text match only a whole line.
    EXPECT_NE(text.find(std::string("\n") + c.expected + "\n"), std::string::npos) << c.expected << "\n" << text;
    // A list is written only when one of its roles is mapped.
    bool attr = c.roles[0] <= AttrPropE, op = !attr;
    EXPECT_EQ(Count(text, "ATTRIBUTES="), attr ? 1 : 0);
    EXPECT_EQ(Count(text, "OPERATIONS="), op ? 1 : 0);
  }
}

// Attribute rows are found by key: all rows of a key in table order, also for two classes of
// one key; a class whose key matches nothing gets no list.
TEST(ReadClassTables, AttributesAndOperationsByKey) {
  // A and C share key k1, so both get attribute rows 0, 2 and 3 in table order; D's key matches no
  // row, so D gets none. No box shown means no row was refused.
  Harness h;
  h.data.AddTable("orders", "classes", {"name", "key"}).rows = {{"A", "k1"}, {"B", "k2"}, {"C", "k1"}, {"D", "none"}};
  h.data.AddTable("orders", "attrs", {"key", "name"}).rows = {{"k1", "a1"}, {"k2", "b1"}, {"k1", "a2"}, {"k1", "a3"}};
  h.data.AddTable("orders", "ops", {"key", "name"}).rows = {{"k2", "op"}};
  h.Choose("classes", "attrs", "ops");
  h.Map(ClassNameE, "name");
  h.Map(AttrIDE, "key");
  h.Map(AttrIDE2, "key");
  h.Map(AttrNameE, "name");
  h.Map(OpIDE, "key");
  h.Map(OpIDE2, "key");
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  const Records& r = h.lib.exporter.records();
  ASSERT_EQ(r.classes.size(), 4u);
  EXPECT_EQ(r.AttributesOf(r.classes[0]), (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(r.AttributesOf(r.classes[1]), (std::vector<uint32_t>{1}));
  EXPECT_EQ(r.AttributesOf(r.classes[2]), (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_TRUE(r.AttributesOf(r.classes[3]).empty());
  EXPECT_EQ(r.OperationsOf(r.classes[1]), (std::vector<uint32_t>{0}));
  EXPECT_EQ(r.classes[0].OperationCount(), 0);
  EXPECT_TRUE(h.boxes.shown.empty());
}

// A refused value ends its table with one warning naming the 1-based row; the rows before it
// stay and the next table is read.
TEST(ReadClassTables, BadRecordsEndTheirTable) {
  // Attribute row 1 holds exactly 1024 characters and is kept; row 2 holds 1025 and ends the
  // table, so row 3 is not kept.
  Harness h;
  h.data.AddTable("orders", "classes", {"name", "key", "rel"}).rows = {
      {"A", "k", "a"}, {"B", "k", "b"}, {"Bad\tName", "k", "c"}, {"D", "k", "d"}};
  h.data.AddTable("orders", "attrs", {"key", "value"}).rows = {
      {"k", std::string(1024, 'v')}, {"k", std::string(1025, 'v')}, {"k", "x"}};
  h.data.AddTable("orders", "ops", {"key", "name"}).rows = {{"k", "ok"}, {"k", "caf\xE9"}};
  // The first two relations end at no class and are dropped; the third is refused.
  h.data.AddTable("orders", "rels", {"from", "to", "name"}).rows = {
      {"x", "a", "r1"}, {"a", "y", "r2"}, {"a", "b", "r\x7F"}, {"a", "b", "r4"}};
  h.Choose("classes", "attrs", "ops", "rels");
  h.Map(ClassNameE, "name");
  h.Map(AttrIDE, "key");
  h.Map(AttrIDE2, "key");
  h.Map(AttrValE, "value");
  h.Map(OpIDE, "key");
  h.Map(OpIDE2, "key");
  h.Map(OpNameE, "name");
  h.Map(RelIDE, "rel");
  h.Map(FromE, "from");
  h.Map(ToE, "to");
  h.Map(RelNameE, "name");
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  const Records& r = h.lib.exporter.records();
  EXPECT_EQ(r.attributes.size(), 1u);
  EXPECT_EQ(r.operations.size(), 1u);
  EXPECT_EQ(r.classes.size(), 2u);
  EXPECT_EQ(r.relations.size(), 0u);
  // Warnings come in the order attribute, operation, class, relation table, each naming the
  // 1-based refused row.
  EXPECT_EQ(h.Boxes(), (std::vector<std::string>{
                           "W6011: Bad record in Attribute Table - Record number 2.\nThe remaining records ignored!",
                           "W6012: Bad record in Operation Table - Record number 2.\nThe remaining records ignored!",
                           "W6013: Bad record in Class Table - Record number 3.\nThe remaining records ignored!",
                           "W6014: Bad record in Relation Table - Record number 3.\nThe remaining records ignored!"}));
  // Every warning box shares the caption and the style 48 with the task-modal flag.
  for (const auto& b : h.boxes.shown) {
    EXPECT_EQ(b.caption, "TALVO Database Import Utility");
    EXPECT_EQ(b.style, 48u | kMbTaskModal);
  }
}

// A relation end names the last class in class order with that key; unmatched ends drop the
// row silently.
TEST(ReadClassTables, RelationsFindTheLastClassOfAKey) {
  // A and A2 share key a, and E has the empty key. a-b resolves to the later a, index 2, and to b,
  // index 1; b-zzz finds no class and is dropped without a box. The empty from-key finds E, index
  // 3, and b-b links class 1 to itself.
  Harness h;
  h.data.AddTable("orders", "classes", {"name", "rel"}).rows = {{"A", "a"}, {"B", "b"}, {"A2", "a"}, {"E", ""}};
  h.data.AddTable("orders", "rels", {"from", "to"}).rows = {{"a", "b"}, {"b", "zzz"}, {"", "a"}, {"b", "b"}};
  h.Choose("classes", "", "", "rels");
  h.Map(ClassNameE, "name");
  h.Map(RelIDE, "rel");
  h.Map(FromE, "from");
  h.Map(ToE, "to");
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  const auto& rel = h.lib.exporter.records().relations;
  ASSERT_EQ(rel.size(), 3u);
  EXPECT_EQ(std::make_pair(rel[0].From, rel[0].To), std::make_pair(2, 1));
  EXPECT_EQ(std::make_pair(rel[1].From, rel[1].To), std::make_pair(3, 2));  // empty key equals empty key
  EXPECT_EQ(std::make_pair(rel[2].From, rel[2].To), std::make_pair(1, 1));
  EXPECT_TRUE(h.boxes.shown.empty());
}

// A database that reports damage after a refused row: the damage is the error of the import,
// not the bad record, whichever table it is in.
TEST(ReadClassTables, DamageAfterARefusedRowIsAnError) {
  // Each table in turn gets a refused row 2. With damage on, reading its row 4 fails after the
  // refusal, and that failure must still end the import.
  const char* const tables[] = {"classes", "attrs", "ops", "rels"};
  for (const char* damaged : tables) {
    for (bool damage : {false, true}) {
      Harness h;
      auto& classes = h.data.AddTable("orders", "classes", {"name", "key"});
      auto& attrs = h.data.AddTable("orders", "attrs", {"key", "name"});
      auto& ops = h.data.AddTable("orders", "ops", {"key", "name"});
      auto& rels = h.data.AddTable("orders", "rels", {"from", "to"});
      for (int i = 0; i < 5; ++i) {
        classes.rows.push_back({"C" + std::to_string(i), "k"});
        attrs.rows.push_back({"k", "a" + std::to_string(i)});
        ops.rows.push_back({"k", "o" + std::to_string(i)});
        rels.rows.push_back({"k", "k"});
      }
      // Row 2 of the damaged table is refused for its tab; row 4 cannot be read at all.
      FakeDataAccess::Table& t = h.data.databases["orders"].tables[damaged];
      // The last field of row 2 gets a tab, which Acceptable refuses.
      t.rows[1][t.fields.size() - 1] = std::string("x\ty");
      if (damage) h.data.failing_rows[damaged] = 4;
      h.Choose("classes", "attrs", "ops", "rels");
      for (auto [r, f] : {std::pair{ClassNameE, "name"}, {AttrIDE, "key"}, {AttrIDE2, "key"}, {AttrNameE, "name"},
                          {OpIDE, "key"}, {OpIDE2, "key"}, {OpNameE, "name"}, {RelIDE, "key"}, {FromE, "from"},
                          {ToE, "to"}})
        h.Map(r, f);
      Status st = h.lib.exporter.ReadClassTables(h.lib.choices);
      EXPECT_EQ(st.ok(), !damage) << damaged;
      if (damage) {
        // The data access message is the result, no warning box is shown and nothing is held.
        EXPECT_EQ(st.message(), "database disk image is malformed") << damaged;
        EXPECT_TRUE(h.boxes.shown.empty()) << damaged;
        EXPECT_FALSE(h.lib.exporter.holds_records());
      } else {
        // Without damage the refusal gives exactly one warning, naming row 2.
        ASSERT_EQ(h.boxes.shown.size(), 1u) << damaged;
        EXPECT_NE(h.boxes.shown[0].text.find("Record number 2."), std::string::npos) << h.boxes.shown[0].text;
      }
    }
  }
}

// More classes than a diagram takes, with attribute and operation rows for classes on both
// sides of the limit: only the rows of kept classes are kept, and the warnings keep the order
// of the tables (attributes, classes) although the class table is read first.
TEST(ReadClassTables, OnlyTheRowsOfKeptClasses) {
  // Class i has attribute key a(i % 1500) and operation key o(i / 2). Class row 1551 is refused,
  // so C is 1550 while 1400 classes are kept.
  Harness h;
  auto& classes = h.data.AddTable("orders", "classes", {"name", "akey", "okey"});
  for (int i = 0; i < 1600; ++i)
    classes.rows.push_back({"C" + std::to_string(i), "a" + std::to_string(i % 1500), "o" + std::to_string(i / 2)});
  classes.rows[1550][0] = std::string("bad\x01");
  auto& attrs = h.data.AddTable("orders", "attrs", {"key", "name"});
  // Attribute row i has key a((i * 7) % 1600); row 2901 is refused, so only rows before it can be
  // kept.
  for (int i = 0; i < 3000; ++i) attrs.rows.push_back({"a" + std::to_string((i * 7) % 1600), "x" + std::to_string(i)});
  attrs.rows[2900][1] = std::string(1025, 'v');
  auto& ops = h.data.AddTable("orders", "ops", {"key", "name"});
  for (int i = 0; i < 1000; ++i) ops.rows.push_back({"o" + std::to_string(i), "op" + std::to_string(i)});
  h.Choose("classes", "attrs", "ops");
  for (auto [r, f] : {std::pair{ClassNameE, "name"}, {AttrIDE, "akey"}, {AttrIDE2, "key"}, {AttrNameE, "name"},
                      {OpIDE, "okey"}, {OpIDE2, "key"}, {OpNameE, "name"}})
    h.Map(r, f);
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  const Records& r = h.lib.exporter.records();
  EXPECT_EQ(h.lib.exporter.class_count(), 1550);
  ASSERT_EQ(r.classes.size(), 1400u);
  // Class 3 gets the rows of its key a3, in table order, those before the refused row.
  std::vector<uint32_t> expected;
  for (int i = 0; i < 2900; ++i)
    if ((i * 7) % 1600 == 3) expected.push_back(static_cast<uint32_t>(i));
  std::vector<std::string> names;
  for (uint32_t a : r.AttributesOf(r.classes[3])) names.emplace_back(r.Text(r.attributes[a].Name));
  std::vector<std::string> expected_names;
  for (uint32_t i : expected) expected_names.push_back("x" + std::to_string(i));
  EXPECT_EQ(names, expected_names);
  // No attribute row of a class beyond the limit (keys a1400 to a1599) is kept.
  for (const CLAttribute& a : r.attributes) EXPECT_LT(std::stoi(std::string(r.Text(a.ClassKey)).substr(1)), 1400);
  // Class 1399 has operation key o699, which exactly one operation row carries.
  EXPECT_EQ(r.OperationsOf(r.classes[1399]).size(), 1u);
  EXPECT_EQ(h.Boxes(), (std::vector<std::string>{
                           "W6011: Bad record in Attribute Table - Record number 2901.\nThe remaining records ignored!",
                           "W6013: Bad record in Class Table - Record number 1551.\nThe remaining records ignored!"}));
}

// Records every ShowProgr call in order, so a test can compare the whole sequence.
class Progress : public ProgressSink {
 public:
  void ShowProgr(int type, int value) override { calls.emplace_back(type, value); }
  std::vector<std::pair<int, int>> calls;
};

TEST(ReadClassTables, ProgressWithClassTableOnly) {
  // A separate Export whose progress goes to this sink, sharing the harness fakes.
  Harness h;
  Progress progress;
  Export exporter(h.data, h.boxes, h.fs, h.work, progress);
  auto& t = h.data.AddTable("orders", "classes", {"name"});
  for (int i = 0; i < 4; ++i) t.rows.push_back({"C" + std::to_string(i)});
  h.Choose("classes");
  h.Map(ClassNameE, "name");
  ASSERT_TRUE(exporter.ReadClassTables(h.lib.choices).ok());
  EXPECT_TRUE(exporter.records().attributes.empty() && exporter.records().operations.empty() &&
              exporter.records().relations.empty());
  // Four rows move bar 1 from 0 in steps of 25. With separate diagrams off, the single main
  // diagram then sets bar 3 straight to 100, and no value repeats.
  ASSERT_EQ(exporter.WriteNextDiagram(), 1);
  // Bar 2 is never moved; bar 1 follows the rows, bar 3 ends at 100.
  EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 25}, {1, 50}, {1, 75}, {3, 100}}));
}

// The most heap held at any progress step.
class HeapPeak : public ProgressSink {
 public:
  // Memory is sampled only at progress reports, so heap held between reports is not seen.
  void ShowProgr(int, int) override { peak = std::max(peak, HeapInUse()); }
  size_t peak = 0;
};

// Past 1400 classes no relation can be written, so the relation keys of the classes are not
// kept: 20,000 keys of 1,000 characters took 20 MB (a million of them a gigabyte in the
// host's process). The counted relation rows are still checked.
TEST(ReadClassTables, NoRelationKeysKeptPastTheLimit) {
  // 20,000 class rows each carry a relation key of about 1,000 characters. The second relation row
  // is refused for its tab, which shows relation rows are still read.
  Harness h;
  HeapPeak heap;
  Export exporter(h.data, h.boxes, h.fs, h.work, heap);
  auto& t = h.data.AddTable("orders", "classes", {"name", "rel"});
  for (int i = 0; i < 20000; ++i) t.rows.push_back({"C" + std::to_string(i), std::to_string(i) + std::string(1000, 'k')});
  h.data.AddTable("orders", "rels", {"from", "to"}).rows = {{"0", "1"}, {"1" + std::string(1000, 'k'), "bad\t"}};
  h.Choose("classes", "", "", "rels");
  h.Map(ClassNameE, "name");
  h.Map(RelIDE, "rel");
  h.Map(FromE, "from");
  h.Map(ToE, "to");
  const size_t before = HeapInUse();
  ASSERT_TRUE(exporter.ReadClassTables(h.lib.choices).ok());
  // std::min keeps the unsigned subtraction from wrapping when the peak is below the starting use;
  // the growth must stay under 8 MiB.
  EXPECT_LT(heap.peak - std::min(heap.peak, before), size_t{8} << 20);
  EXPECT_EQ(exporter.records().classes.size(), 1400u);
  EXPECT_EQ(h.Boxes(), std::vector<std::string>{
                           "W6014: Bad record in Relation Table - Record number 2.\nThe remaining records ignored!"});
}

// A table that the database cannot read ends the import with its error, keeping nothing.
TEST(ReadClassTables, DataAccessFailureDropsTheRecords) {
  // The class table cannot be opened, so the read fails with that message. The attribute table is
  // dropped too, and nothing can be written.
  Harness h;
  h.data.AddTable("orders", "classes", {"name", "key"}).rows = {{"A", "k"}};
  h.data.AddTable("orders", "attrs", {"key"}).rows = {{"k"}};
  h.Choose("classes", "attrs");
  h.Map(ClassNameE, "name");
  h.Map(AttrIDE, "key");
  h.Map(AttrIDE2, "key");
  h.data.broken_tables.insert("classes");
  Status st = h.lib.exporter.ReadClassTables(h.lib.choices);
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.message(), "Cannot open table classes");
  EXPECT_FALSE(h.lib.exporter.holds_records());
  EXPECT_TRUE(h.lib.exporter.records().attributes.empty());
  EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 0);
}

// A table that holds more rows than it reported when reading began: the extra rows are not read.
TEST(ReadClassTables, ReadsNoMoreRowsThanCounted) {
  // The fake reports 2 rows for a 3-row table, and only those 2 classes are read.
  Harness h;
  h.data.AddTable("orders", "classes", {"name"}).rows = {{"A"}, {"B"}, {"C"}};
  h.data.reported_counts["classes"] = 2;
  h.Choose("classes");
  h.Map(ClassNameE, "name");
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  EXPECT_EQ(h.lib.exporter.records().classes.size(), 2u);
}

// Classes a, b, c; relations a-b, b-c, c-c, b-b, a-b (as the separate diagrams see them).
struct SeparateFixture : Harness {
  // Class i gets a one-letter key from a, plus i from the 27th on; i = 27 gives b27, so keys stay
  // distinct. Names such as "Class a" become Class_a through NormaliseNames.
  explicit SeparateFixture(bool separate, int classes = 3, std::vector<std::pair<std::string, std::string>> rels = {}) {
    auto& t = data.AddTable("orders", "classes", {"name", "rel", "desc"});
    for (int i = 0; i < classes; ++i) {
      std::string key(1, static_cast<char>('a' + i % 26));
      if (i >= 26) key += std::to_string(i);
      t.rows.push_back({"Class " + key, key, "about " + key});
    }
    auto& r = data.AddTable("orders", "rels", {"from", "to", "name"});
    // Each relation is named from-to, for example a-b.
    for (auto& [f, to] : rels) r.rows.push_back({f, to, f + "-" + to});
    Choose("classes", "", "", "rels");
    Map(ClassNameE, "name");
    Map(RelIDE, "rel");
    Map(ClassDescE, "desc");
    Map(FromE, "from");
    Map(ToE, "to");
    Map(RelNameE, "name");
    lib.choices.separate_diagrams = separate;
    // EXPECT rather than ASSERT, as gtest's ASSERT macros cannot be used in a constructor.
    EXPECT_TRUE(lib.exporter.ReadClassTables(lib.choices).ok());
    lib.exporter.NormaliseNames();
  }
};

TEST(WriteNextDiagram, MainDiagramNumbering) {
  // Three classes and two relations give records 1 to 5 with symbols 101 to 105. With separate
  // diagrams off every box is full, so three descriptions appear.
  SeparateFixture h(false, 3, {{"a", "b"}, {"b", "c"}});
  ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  std::string text = h.Diagram();
  for (int id = 1; id <= 5; ++id) {
    EXPECT_EQ(Count(text, "RECORD_ID=" + std::to_string(id) + "\x1D"), 1);
    EXPECT_EQ(Count(text, "SYMBOLID=" + std::to_string(100 + id) + "\x1D"), 1);
  }
  EXPECT_EQ(Count(text, "RECORD_ID="), 5);
  EXPECT_EQ(Ends(text), (std::vector<std::pair<int, int>>{{101, 102}, {102, 103}}));
  EXPECT_EQ(Count(text, "DESCRIPTION="), 3);
  EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 0);
}

TEST(WriteNextDiagram, SeparateClassDiagrams) {
  // The main diagram shows all five relations, between compact boxes.
  SeparateFixture h(true, 3, {{"a", "b"}, {"b", "c"}, {"c", "c"}, {"b", "b"}, {"a", "b"}});
  ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  std::string main = h.Diagram();
  EXPECT_EQ(Count(main, "DESCRIPTION="), 0);  // compact boxes in the main diagram
  EXPECT_EQ(Count(main, "TYPE=ASSOCIATION"), 5);

  struct Expect {
    const char* title;
    int boxes;
    std::vector<std::pair<int, int>> ends;
  } expect[] = {
      // a: a-b twice, each adding a box for b.
      {"Diagram_1_Class_a", 3, {{101, 102}, {101, 103}}},
      // b: a-b, b-c, b-b (no box), a-b.
      {"Diagram_2_Class_b", 4, {{102, 101}, {101, 103}, {101, 101}, {104, 101}}},
      // c: b-c, c-c.
      {"Diagram_3_Class_c", 2, {{102, 101}, {101, 101}}},
  };
  for (const Expect& e : expect) {
    ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
    std::string text = h.Diagram();
    EXPECT_NE(text.find(std::string("NAME=") + e.title + "\x1D"), std::string::npos) << e.title;
    EXPECT_EQ(Count(text, "TYPE=CLASS\x1D"), e.boxes) << e.title;
    EXPECT_EQ(Count(text, "DESCRIPTION="), 1) << e.title;  // the focus class alone is full
    EXPECT_EQ(Ends(text), e.ends) << e.title;
    // Boxes take the first record ids and associations the rest, so the last id equals their
    // total: 3 + 2 = 5 for class a.
    int objects = e.boxes + static_cast<int>(e.ends.size());
    EXPECT_EQ(Count(text, "RECORD_ID="), objects);
    EXPECT_EQ(Count(text, "RECORD_ID=" + std::to_string(objects) + "\x1D"), 1);
  }
  // After the three separate diagrams, d = 4 exceeds the class count.
  EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 0);
}

TEST(WriteNextDiagram, ElementLimit) {
  // 1000 classes plus 401 relations make 1401, one over the limit of 1400, so the first write
  // warns and drops every relation.
  std::vector<std::pair<std::string, std::string>> rels(401, {"a", "b"});
  SeparateFixture h(true, 1000, rels);
  ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  EXPECT_EQ(h.Boxes(), std::vector<std::string>{"W6007: Number of elements too large!\nDiagram truncated."});
  EXPECT_EQ(Count(h.Diagram(), "TYPE=CLASS\x1D"), 1000);
  EXPECT_EQ(Count(h.Diagram(), "ASSOCIATION"), 0);
  ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);  // class a, whose relations are gone
  EXPECT_EQ(Count(h.Diagram(), "ASSOCIATION"), 0);
  EXPECT_EQ(Count(h.Diagram(), "TYPE=CLASS\x1D"), 1);
}

// Rows past the first 1400 classes are still checked, and so are the relation rows that were
// counted; the diagrams keep the first 1400 classes and no relation.
TEST(WriteNextDiagram, ClassesBeyondTheLimitAreCut) {
  // 1500 class rows with row 1451 refused give C = 1450, over the limit, so relation_count stays
  // 0.
  Harness h;
  auto& t = h.data.AddTable("orders", "classes", {"name", "rel"});
  for (int i = 0; i < 1500; ++i) t.rows.push_back({"C" + std::to_string(i), "k" + std::to_string(i)});
  t.rows[1450][0] = "bad\tname";
  // The relation table counted two rows: the bad third is never reached.
  h.data.AddTable("orders", "rels", {"from", "to"}).rows = {{"k1", "k1449"}, {"k1", "k2"}, {"k1", "bad\t"}};
  h.data.reported_counts["rels"] = 2;
  h.Choose("classes", "", "", "rels");
  h.Map(ClassNameE, "name");
  h.Map(RelIDE, "rel");
  h.Map(FromE, "from");
  h.Map(ToE, "to");
  h.lib.choices.separate_diagrams = true;
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  // With more classes than the limit no relation can be written, so none is looked for (the
  // keys of all the classes would fill the host's memory).
  EXPECT_EQ(h.lib.exporter.relation_count(), 0);
  EXPECT_TRUE(h.lib.exporter.records().relations.empty());
  ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  // The read warns of row 1451; the first write adds W6007 because 1450 is over 1400, and
  // class_count_ becomes 1400.
  EXPECT_EQ(h.Boxes(), (std::vector<std::string>{
                           "W6013: Bad record in Class Table - Record number 1451.\nThe remaining records ignored!",
                           W6007Text()}));
  EXPECT_EQ(Count(h.Diagram(), "TYPE=CLASS\x1D"), 1400);
  EXPECT_EQ(Count(h.Diagram(), "ASSOCIATION"), 0);
  EXPECT_EQ(h.lib.exporter.records().classes.size(), 1400u);
  int separate = 0;
  while (h.lib.exporter.WriteNextDiagram() == 1) ++separate;
  // One separate diagram per kept class.
  EXPECT_EQ(separate, 1400);
}

TEST(WriteNextDiagram, TitleIsCutTo32) {
  // A 40-character class name is cut to 32 in the title of diagram 1.
  Harness h;
  std::string name(40, 'n');
  h.data.AddTable("orders", "classes", {"name"}).rows = {{name}};
  h.Choose("classes");
  h.Map(ClassNameE, "name");
  h.lib.choices.separate_diagrams = true;
  ASSERT_TRUE(h.lib.exporter.ReadClassTables(h.lib.choices).ok());
  ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  // 53 characters cover the FS, NAME=Diagram_1_ (15), the 32 letters, the GS and line end, and
  // TYP. The GS right after 32 letters shows the cut.
  EXPECT_EQ(Readable(h.Diagram()).substr(0, 53), "#NAME=Diagram_1_" + std::string(32, 'n') + "~\nTYP");
}

TEST(WriteNextDiagram, QuestionEveryFiftySeparateDiagrams) {
  for (bool cancel : {false, true}) {
    // 120 classes give the main diagram and 120 separate ones, with questions before separate
    // diagrams 51 and 101.
    SeparateFixture h(true, 120);
    if (cancel) h.boxes.answers = {kIdCancel};
    int ones = 0;
    while (h.lib.exporter.WriteNextDiagram() == 1) ++ones;
    if (cancel) {
      // Diagrams 0 to 50 were written; the question before the 51st separate one ends it.
      EXPECT_EQ(ones, 51);
      EXPECT_EQ(h.Boxes(), std::vector<std::string>{ContinueText(50)});
    } else {
      // Without cancel all 121 diagrams are written, and the two questions ask about 50 and 100.
      EXPECT_EQ(ones, 121);
      EXPECT_EQ(h.Boxes(), (std::vector<std::string>{ContinueText(50), ContinueText(100)}));
    }
    EXPECT_EQ(h.boxes.shown[0].text, "50 separate CL diagrams are already exported.\nDo you wish to continue?");
    EXPECT_EQ(h.boxes.shown[0].style, 1u | kMbTaskModal);
  }
}

TEST(WriteNextDiagram, FileThatCannotBeWrittenAnswersZero) {
  SeparateFixture h(true, 2);
  ASSERT_EQ(h.lib.exporter.WriteNextDiagram(), 1);
  std::string before = h.Diagram();
  // The path becomes read-only after the main diagram, so the second write fails with E6006 and
  // the written text stays the main diagram.
  h.fs.read_only.push_back("C:\\lib\\bwrite.eif");
  EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 0);
  ASSERT_EQ(h.boxes.shown.size(), 1u);
  EXPECT_EQ(h.boxes.shown[0].text.rfind("E6006: Unable to write file bwrite.eif!\n", 0), 0u);
  EXPECT_EQ(h.boxes.shown[0].style, 16u | kMbTaskModal);
  EXPECT_EQ(h.Diagram(), before);
}

TEST(WriteNextDiagram, WorkingFolderFailures) {
  // With the folder not found the box is E6004, and found but not settable it is E6005. Either way
  // nothing is written and the call answers 0.
  for (bool found : {false, true}) {
    SeparateFixture h(false, 1);
    h.work.found = found;
    h.work.settable = false;
    EXPECT_EQ(h.lib.exporter.WriteNextDiagram(), 0);
    EXPECT_EQ(h.Boxes(), std::vector<std::string>{found ? E6005Text() : E6004Text()});
    EXPECT_EQ(h.boxes.shown[0].style, 16u | kMbTaskModal);
    EXPECT_EQ(h.Diagram(), "");
  }
}

}  // namespace
}  // namespace talvo::dbclimp
