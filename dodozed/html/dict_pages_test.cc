/*
 * Builds small models with AddName on a fixture of two diagrams and checks the HTML that
 * SiteExporter writes for the dictionary by name, the dictionary by type, the performer list and
 * the document reference list. Each test adds its names first and only then calls Exporter(),
 * which builds the model's indexes, so the names must be in place before that call. An occurrence
 * is given as diagram ISN, group, definition/reference class and count; a class up to 15 is a
 * definition, a higher one a reference. The page texts are joined with CRLF and searched for whole
 * fragments.
 */
#include <gtest/gtest.h>

#include "common/text.h"
#include "dodozed/html/html_export.h"
#include "dodozed/html/test_fixture.h"

namespace talvo::html {
namespace {

using testing::AddName;
using testing::Dgr;
using testing::Has;
using testing::TestTypeTexts;

struct DictFixture : ::testing::Test {
  // Returns an exporter that refers to the fixture's model, type texts, file system, copier and
  // clock, so it must not be used after the fixture is gone.
  SiteExporter Exporter() {
    m.BuildIndexes();
    SiteExporter e(m, types, fs, copier, clock, ExportSettings{}, "C:\\prog");
    e.Prepare("T");
    return e;
  }
  void SetUp() override {
    // Diagram 100100 has type 14 and 100200 has type 18; the expected lines name them a Business
    // Process and an Organizational Diagram, and document references count only occurrences on
    // type 14.
    m.Diagrams = {Dgr(100100, 14, 1, "Sales"), Dgr(100200, 18, 1, "Company")};
  }
  MemoryFileSystem fs;
  RecursiveCopier copier{fs};
  FixedClock clock{DateTime{}};
  TestTypeTexts types;
  SiteModel m;
};

TEST_F(DictFixture, OccurrenceListCountsListedEntries) {
  // Only the first two occurrences are listed: group 10 is left out of occurrence lists and
  // diagram 999999 does not exist. That leaves 1 definition (class 3) and 1 reference (class 20,
  // shown as 3 times).
  AddName(m, 1, "Clerk", {{100100, 161, 3, 1}, {100200, 162, 20, 3}, {100100, 10, 3, 1}, {999999, 161, 3, 1}});
  SiteExporter e = Exporter();
  Lines l;
  int defs, refs;
  e.ListDefRefs(1, l, &defs, &refs);
  EXPECT_EQ(defs, 1);
  EXPECT_EQ(refs, 1);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "<li><b>DEF</b> in <a href=\"../dgrs/100100.html#Clerk\"><i>Business Process Sales</i></a> as "
                  "<i>Organizational unit</i> (1 times)</li>");
  EXPECT_EQ(l[1], "<li><b>&nbsp;&nbsp;REF</b> in <a href=\"../dgrs/100200.html#Clerk\"><i>Organizational Diagram "
                  "Company</i></a> as <i>Position</i> (3 times)</li>");
  Lines A, B;
  e.BuildByName(A, B);
  EXPECT_TRUE(Has(JoinLinesCrLf(A), "<li><a href=\"#Clerk\" target=\"_self\">Clerk</a> (1 definition(s), 1 reference(s))</li>"));
}

TEST_F(DictFixture, ByNameIndexHeadingsAndLeftOutNames) {
  AddName(m, 1, "beta", {{100100, 161, 3, 1}});
  AddName(m, 2, "Alpha", {{100100, 161, 3, 1}});
  // apple shares the initial A with Alpha just before it, so it gets no second A heading.
  AddName(m, 3, "apple", {{100100, 162, 3, 1}});
  // Its only occurrence is in the left-out group 10, so it counts nothing and is not listed at
  // all.
  AddName(m, 4, "Class only", {{100100, 10, 3, 1}});
  // A digit lies below A and the empty name has no initial: both are listed, but without a
  // heading.
  AddName(m, 5, "42 things", {{100100, 162, 3, 1}});
  AddName(m, 6, "", {{100100, 162, 3, 1}});
  AddName(m, 7, "R&D \"lab\"", {{100100, 161, 3, 1}});
  SiteExporter e = Exporter();
  Lines A, B;
  e.BuildByName(A, B);
  std::vector<std::string> headings;
  for (const auto& s : A)
    if (s.rfind("<h2><a name=\"~", 0) == 0) headings.push_back(s);
  // Headings follow the names' order in the model, not the alphabet: a new one starts whenever an
  // initial differs from the last heading's.
  EXPECT_EQ(headings, (std::vector<std::string>{"<h2><a name=\"~B\">B</a></h2>", "<h2><a name=\"~A\">A</a></h2>",
                                                "<h2><a name=\"~R\">R</a></h2>"}));
  std::string a = JoinLinesCrLf(A), b = JoinLinesCrLf(B);
  EXPECT_EQ(A[0], "<a name=\"__TOP\"></a>");
  EXPECT_EQ(A[1], "<h1>Dictionary&nbsp;by&nbsp;Name</h1>\r\n<hr>");
  // The letter bar links only the letters that have a heading on the page.
  EXPECT_EQ(A[2].rfind("<p><b>Letters:</b> <a href=\"#~A\" target=\"_self\">A</a> <a href", 0), 0u);
  EXPECT_TRUE(Has(A[2], "<span class=\"noletter\">C</span> "));
  EXPECT_FALSE(Has(a, "Class only"));
  // Link targets are URL-encoded; the text and the anchor keep the name as it is.
  EXPECT_TRUE(Has(a, "<li><a href=\"#42%20things\" target=\"_self\">42 things</a>"));
  EXPECT_TRUE(Has(a, "<li><a href=\"#R%26D%20%22lab%22\" target=\"_self\">R&amp;D \"lab\"</a>"));
  EXPECT_TRUE(Has(b, "<h2><a name=\"R&amp;D &quot;lab&quot;\"></a>R&amp;D \"lab\" <i>(1 definition(s), 0 reference(s))</i></h2>\r\n<ul>"));
  EXPECT_TRUE(Has(b, "</ul>\r\n<p><a href=\"#__TOP\" target=\"_self\">Back to top</a></p>\r\n<hr>"));
  EXPECT_EQ(A.back(), "</ul>\r\n<br><hr><hr>");
  EXPECT_EQ(B[0], "<h2>Name Definitions/References</h2>");
}

TEST_F(DictFixture, ByTypePagesFollowTheTypeOrder) {
  AddName(m, 1, "Clerk", {{100100, 162, 3, 1}});
  // Sales dept occurs as an organizational unit and as a position, yet its occurrence list appears
  // only once on the third page.
  AddName(m, 2, "Sales dept", {{100200, 161, 3, 1}, {100200, 162, 20, 1}});
  AddName(m, 3, "Ledger", {{100100, 165, 20, 1}});
  AddName(m, 4, "Invoice", {{100100, 10, 3, 1}});  // a class: listed by type, no occurrence line
  SiteExporter e = Exporter();
  Lines A, B, C;
  // Mode 1 takes only the level 1 types of TypeOrder, here groups 161 and 162; Ledger's group 165
  // is at level 2, so Ledger is left out.
  e.BuildByType(A, B, 1, C);
  std::string a = JoinLinesCrLf(A), b = JoinLinesCrLf(B), c = JoinLinesCrLf(C);
  EXPECT_EQ(A[1], "<h1>Performer&nbsp;List</h1>\r\n<hr>");
  // Organizational units come before positions; data stores are not performers.
  EXPECT_LT(a.find("Organizational unit"), a.find("Position"));
  EXPECT_FALSE(Has(a, "Data store"));
  EXPECT_TRUE(Has(a, "<li><a href=\"#~Position\" target=\"_self\">Position</a> (2 name(s))</li>"));
  EXPECT_TRUE(Has(a, "<li><a href=\"#~Organizational%20unit\" target=\"_self\">Organizational unit</a>"));
  EXPECT_TRUE(Has(b, "\r\n<h2><a name=\"~Position\"></a>Names of the type <i>Position</i> (2 name(s))</h2>\r\n<ul>\r\n"
                     "<li><a href=\"#Clerk\" target=\"_self\">Clerk</a></li>\r\n"
                     "<li><a href=\"#Sales%20dept\" target=\"_self\">Sales dept</a></li>\r\n</ul>"));
  EXPECT_FALSE(Has(c, "Ledger"));
  EXPECT_EQ(B.back(), "<hr>");
  EXPECT_EQ(C.back(), "");

  Lines A2, B2, C2;
  // The same exporter again: BuildByType resets the listed names, so mode 2 adds the level 2
  // groups (165 and 10) without carrying anything over from the first call.
  e.BuildByType(A2, B2, 2, C2);
  std::string c2 = JoinLinesCrLf(C2);
  EXPECT_TRUE(Has(JoinLinesCrLf(A2), "Data store"));
  // Invoice is listed by its type, but it counts nothing, since group 10 is left out of the
  // counts.
  EXPECT_TRUE(Has(c2, "<h2><a name=\"Invoice\"></a>Invoice <i>(0 definition(s), 0 reference(s))</i></h2>"));
  // Each listed name once, in dictionary order.
  EXPECT_LT(c2.find("name=\"Clerk\""), c2.find("name=\"Sales dept\""));
  EXPECT_EQ(c2.find("name=\"Clerk\""), c2.rfind("name=\"Clerk\""));
}

TEST_F(DictFixture, DocumentReferences) {
  m.Diagrams.push_back(Dgr(100300, 15, 1, "Task"));
  // Only references (class 16 or more) in group 165 on a diagram of type 14 count, so the class 3
  // entry and the one on 100300 (type 15) are dropped. The prefix test ignores case, so qsv gives
  // class 2.
  AddName(m, 1, "qsv orders", {{100100, 165, 16, 2}, {100100, 165, 3, 1}, {100300, 165, 20, 1}});
  AddName(m, 2, "VDX", {{100100, 165, 20, 1}, {100100, 164, 20, 1}});
  AddName(m, 3, "Snapshot", {{100100, 165, 17, 4}});
  // Diagram 424242 does not exist, so only Journal's first entry is listed, with the default class
  // 6.
  AddName(m, 4, "Journal", {{100100, 165, 30, 1}, {424242, 165, 30, 1}});
  SiteExporter e = Exporter();
  Lines l;
  e.ListDocRefs(l);
  // Each kept entry gives the name, then a line of diagram ISN, count and class, with the diagram
  // type in brackets.
  EXPECT_EQ(l, (Lines{"qsv orders", "100100:2:2(14)", "VDX", "100100:1:1(14)", "Snapshot", "100100:4:2(14)",
                      "Journal", "100100:1:6(14)"}));
}

}  // namespace
}  // namespace talvo::html
