#include <gtest/gtest.h>

#include "clpetal/capture.h"
#include "clpetal/checker.h"
#include "clpetal/exporter.h"
#include "clpetal/generator.h"
#include "common/index.h"
#include "clpetal/model.h"
#include "clpetal/output.h"
#include "clpetal/template.h"
#include "common/text.h"

namespace talvo::clpetal {
namespace {

using Obj = std::vector<std::pair<std::string, std::string>>;

// A template whose fragments are markers "{section.fragment}", so that the output shows which
// fragment each value follows.
std::string MarkerBody(int drop_section = -1) {
  std::string body = std::string("<P>") + '\0' + "<S>" + '\0' + "<E>" + '\0';
  for (int s = 0; s < kSectionCount; ++s) {
    if (s > 0) body.push_back('\x01');
    int n = RequiredFragments(s) - (s == drop_section ? 1 : 0);
    for (int k = 0; k < n; ++k) body += "{" + std::to_string(s) + "." + std::to_string(k) + "}" + '\0';
  }
  return body;
}

class FakeFolder : public WorkFolder {
 public:
  bool ModuleFolder(std::string* folder) override {
    *folder = "C:\\lib";
    return found;
  }
  bool SetCurrent(const std::string& folder) override {
    current = folder;
    return settable;
  }
  bool found = true, settable = true;
  std::string current;
};

struct Rec {
  int level;
  int kind;
  std::string name;
  std::vector<Obj> objects;
  Obj extra_header = {};
};

Obj Cla(const std::string& name) { return {{"OBJECT", "CLASS"}, {"NAME", name}}; }
Obj Class(int id, const std::string& name, const std::string& pkg, Obj extra = {}) {
  Obj o = {{"TYPE", "CLASS"}, {"SYMBOLID", std::to_string(id)}};
  if (!name.empty()) o.push_back({"NAME", name});
  o.push_back({"PACKAGE", pkg});
  o.insert(o.end(), extra.begin(), extra.end());
  return o;
}
Obj Line(const char* type, int id, int from, int to, Obj extra = {}) {
  Obj o = {{"TYPE", type},
           {"SYMBOLID", std::to_string(id)},
           {"FROM_BOX_ID", std::to_string(from)},
           {"DESTINATION_BOX_ID", std::to_string(to)}};
  o.insert(o.end(), extra.begin(), extra.end());
  return o;
}

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override { fs.Write("pwrite.dat", PackTemplate(MarkerBody())); }

  void Export(const std::vector<Rec>& records, const char* path = "out.ptl") {
    exporter.Call(path);
    for (const Rec& r : records) {
      Call h = HeaderCall(r.level, r.kind);
      exporter.Call(h->c_str());
      Obj header = {{"NAME", r.name}};
      header.insert(header.end(), r.extra_header.begin(), r.extra_header.end());
      std::string text = EifText(header, r.objects);
      exporter.Call(text.c_str());
    }
    exporter.Call(nullptr);
  }
  // Root package M with its class table and one class diagram D.
  void ExportDiagram(const std::vector<std::string>& classes, const std::vector<Obj>& objects) {
    std::vector<Obj> table;
    for (const auto& c : classes) table.push_back(Cla(c));
    Export({{0, 4, "M", {}}, {0, 8, "M", table}, {1, 1, "D", objects}});
  }
  std::string Out() {
    std::string s;
    if (!fs.Read("out.ptl", &s).ok()) return "<none>";
    return ReplaceAll(s, "\r\n", "\n");
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& b : boxes.shown) texts.push_back(b.text);
    return texts;
  }
  // The text from `from` up to and including `to`.
  static std::string Between(const std::string& s, const std::string& from, const std::string& to,
                             size_t start = 0) {
    size_t a = s.find(from, start);
    if (a == std::string::npos) return "<no " + from + ">";
    size_t b = s.find(to, a + from.size());
    if (b == std::string::npos) return "<no " + to + ">";
    return s.substr(a, b + to.size() - a);
  }

  MemoryFileSystem fs;
  FakeMessageBox boxes;
  FakeFolder folder;
  Exporter exporter{boxes, fs, folder};
};

// ---- template file ----

TEST(TemplateFile, LoadsPackedBodyAndRefusesDamagedFiles) {
  std::string good = PackTemplate(MarkerBody());
  Template t;
  ASSERT_TRUE(ParseTemplate(good, &t));
  EXPECT_EQ(t.prologue, "<P>");
  EXPECT_EQ(t.separator, "<S>");
  EXPECT_EQ(t.epilogue, "<E>");
  EXPECT_EQ(t.sections[4].size(), 95u);
  EXPECT_EQ(t.sections[21][2], "{21.2}");

  std::string flipped = good;
  flipped[20] = static_cast<char>(flipped[20] + 1);
  std::string wrong_magic = good;
  wrong_magic[0] = 0;
  std::string body_no_marks = MarkerBody();
  body_no_marks.erase(body_no_marks.find('\x01'), 1);
  struct Case {
    const char* what;
    std::string file;
  } refused[] = {
      {"one body byte changed", flipped},
      {"wrong magic", wrong_magic},
      {"shorter than its head", good.substr(0, 6)},
      {"a section mark missing", PackTemplate(body_no_marks)},
      {"a section one fragment short", PackTemplate(MarkerBody(4))},
      {"no texts at all", PackTemplate("abc")},
  };
  for (const auto& c : refused) {
    Template x;
    EXPECT_FALSE(ParseTemplate(c.file, &x)) << c.what;
  }
}

TEST(TemplateFile, OnlyTheFirst25000BytesCount) {
  std::string body = MarkerBody() + std::string(30000, 'x');  // a long tail in section 21
  body.push_back('\0');
  Template t;
  EXPECT_FALSE(ParseTemplate(PackTemplate(body), &t));  // checksum over all of the body
  std::string head = body.substr(0, kTemplateReadLimit - 8);
  std::string file = PackTemplate(head) + "ignored tail";
  EXPECT_TRUE(ParseTemplate(file, &t));  // checksum over what is read
}

TEST(TemplateFile, SourceCompilerChecksFragmentNumbers) {
  std::string body, error;
  EXPECT_FALSE(CompileTemplateSource("%prologue\n\"a\"\n%separator\n\"b\"\n%epilogue\n\"c\"\n"
                                     "%section 0\nF1 \"x\"\n",
                                     &body, &error));
  EXPECT_NE(error.find("expected F0"), std::string::npos) << error;

  // A template longer than the library reads could never load: refused when it is made.
  std::string src;
  ASSERT_TRUE(NewSystemFileSystem()->Read(std::string(CLPETAL_SOURCE_DIR) + "/template/pwrite.tpl", &src).ok());
  ASSERT_TRUE(CompileTemplateSource(src, &body, &error)) << error;
  const std::string padding = "\n# padding\n\"" + std::string(kTemplateReadLimit - body.size(), 'x') + "\"\n";
  const size_t epilogue = src.find("%epilogue\n");
  ASSERT_NE(epilogue, std::string::npos);
  std::string big = src;
  big.insert(src.find('\n', epilogue + 10), padding);
  EXPECT_FALSE(CompileTemplateSource(big, &body, &error));
  EXPECT_NE(error.find("the library reads only the first 25000"), std::string::npos) << error;
}

// ---- calls, records and messages ----

TEST_F(ExportTest, ClassWithoutExtrasWritesOnlyItsFrame) {
  ExportDiagram({"Order"}, {Class(7, "Order", "M")});
  std::string out = Out();
  EXPECT_EQ(Between(out, "{0.0}", "{0.15}"), "{0.0}Order{0.1}65607{0.2}{0.15}");
  EXPECT_EQ(out.substr(0, 3), "<P>");
  EXPECT_EQ(out.substr(out.size() - 3), "<E>");
  // One diagram entry per record: the package's own, then the class diagram with one view.
  EXPECT_EQ(Between(out, "<S>", "{16.4}"), "<S>{16.0}M{16.1}1700000001{16.2}M{16.3}{16.4}");
  EXPECT_NE(out.find("{16.0}D{16.1}1700000002{16.2}D{16.3}{2.0}Logical View::Order{2.1}1"),
            std::string::npos);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ExportTest, MessagesStopTheRunAndWriteNothing) {
  struct Case {
    const char* message;
    std::vector<Obj> objects;
  } cases[] = {
      {"E5031: Package name(s) missing in EIF!\nExport aborted.",
       {{{"TYPE", "CLASS"}, {"SYMBOLID", "1"}, {"NAME", "Order"}}}},
      {"E5032: Named class(es) not contained in CLA table!\nExport aborted.",
       {Class(1, "Order", "Billing")}},
      {"E5021: Cyclic subclass relations in CL diagram!\nExport aborted.",
       {Class(1, "A", "M"), Line("GENER_ROOT", 2, 1, 50), Line("BRANCH", 3, 50, 1)}},
      {"E5021: Cyclic subclass relations in CL diagram!\nExport aborted.",
       {Class(1, "A", "M"), Class(2, "B", "M"), Line("GENER_ROOT", 3, 1, 50),
        Line("BRANCH", 4, 50, 2), Line("GENER_ROOT", 5, 2, 60), Line("BRANCH", 6, 60, 1)}},
  };
  for (const auto& c : cases) {
    MemoryFileSystem files;
    files.Write("pwrite.dat", PackTemplate(MarkerBody()));
    FakeMessageBox shown;
    Exporter ex(shown, files, folder);
    ex.Call("out.ptl");
    for (const Rec& r : std::vector<Rec>{{0, 4, "M", {}}, {0, 8, "M", {Cla("Order"), Cla("A"), Cla("B")}},
                                         {1, 1, "D", c.objects}}) {
      ex.Call(HeaderCall(r.level, r.kind)->c_str());
      ex.Call(EifText({{"NAME", r.name}}, r.objects).c_str());
    }
    ex.Call(nullptr);
    ASSERT_EQ(shown.shown.size(), 1u) << c.message;
    EXPECT_EQ(shown.shown[0].text, c.message);
    EXPECT_EQ(shown.shown[0].caption, "TALVO - CL diagram export");
    EXPECT_EQ(shown.shown[0].style, 0x2010u);
    EXPECT_FALSE(files.IsFile("out.ptl")) << c.message;
    EXPECT_EQ(ex.failed_runs(), 1) << c.message;
  }
}

// A disk that fills up while the model file is written: E5003 with the path, no file left
// behind for the host to take for a whole one, and the run counts as failed.
TEST(ExportWrite, FailedWriteIsReportedAndLeavesNoFile) {
  MemoryFileSystem disk;
  disk.Write("pwrite.dat", PackTemplate(MarkerBody()));
  FailingFileSystem files(disk);
  FakeMessageBox shown;
  FakeFolder folder;
  Exporter ex(shown, files, folder);
  auto run = [&] {
    ex.Call("out.ptl");
    for (const Rec& r : std::vector<Rec>{{0, 4, "M", {}}, {0, 8, "M", {Cla("A")}}, {1, 1, "D", {Class(1, "A", "M")}}}) {
      ex.Call(HeaderCall(r.level, r.kind)->c_str());
      ex.Call(EifText({{"NAME", r.name}}, r.objects).c_str());
    }
    ex.Call(nullptr);
  };
  files.FailFrom(2);  // the first change opens the output file, the second writes the model
  run();
  ASSERT_EQ(shown.shown.size(), 1u);
  EXPECT_EQ(shown.shown[0].text, "E5003: Unable to write output file!\nout.ptl\nExport aborted.");
  EXPECT_EQ(shown.shown[0].style, 0x2010u);
  EXPECT_FALSE(disk.IsFile("out.ptl"));
  EXPECT_EQ(ex.failed_runs(), 1);
  // With room again the next run of the same load writes the whole file.
  files.FailFrom(0);
  run();
  EXPECT_EQ(shown.shown.size(), 1u);
  std::string out;
  ASSERT_TRUE(disk.Read("out.ptl", &out).ok());
  EXPECT_EQ(out.substr(0, 3), "<P>");
  EXPECT_EQ(out.substr(out.size() - 3), "<E>");
  EXPECT_EQ(ex.failed_runs(), 1);
}

TEST_F(ExportTest, WorkingFolderTemplateAndOutputFailures) {
  auto run = [&](const char* path = "out.ptl") {
    boxes.shown.clear();
    ExportDiagram({"A"}, {Class(1, "A", "M")});
    (void)path;
    return boxes.shown.empty() ? std::string() : boxes.shown[0].text;
  };
  folder.found = false;
  EXPECT_EQ(run(), "E5004: Unable to determine working directory!\nExport aborted.");
  folder.found = true;
  folder.settable = false;
  EXPECT_EQ(run(), "E5005: Unable to set working directory!\nExport aborted.");
  folder.settable = true;
  fs.Remove("pwrite.dat");
  EXPECT_EQ(run(), "E5001: File \"pwrite.dat\" not found!\nExport aborted.");
  fs.Write("pwrite.dat", PackTemplate(MarkerBody(16)));
  EXPECT_EQ(run(), "E5002: Wrong version of \"pwrite.dat\"!\nExport aborted.");
  EXPECT_FALSE(fs.IsFile("out.ptl"));
  fs.Write("pwrite.dat", PackTemplate(MarkerBody()));
  fs.read_only.push_back("out.ptl");
  EXPECT_EQ(run(), "E5003: Unable to open output file!\nout.ptl\nExport aborted.");
  EXPECT_EQ(folder.current, "C:\\lib");
  EXPECT_EQ(exporter.counters().view, 0);  // nothing was written, no number was used
}

TEST_F(ExportTest, NullPathIsRefusedLikeAnUnopenableFile) {
  exporter.Call(nullptr);
  exporter.Call(HeaderCall(0, 4)->c_str());
  exporter.Call(EifText({{"NAME", "M"}}, {}).c_str());
  exporter.Call(nullptr);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "E5003: Unable to open output file!\n\nExport aborted.");
}

TEST_F(ExportTest, BadFieldShowsE5100OnceAndTheRunGoesOn) {
  ExportDiagram({"A"}, {Class(1, "A", "M", {{"bogus", "1"}, {"NAME", "ignored"}}),
                        {{"TYPE", "NOTE"}, {"wrong", "x"}, {"other", "y"}}});
  EXPECT_EQ(Messages(), std::vector<std::string>(
                            2, "E5100: Something wrong with EIF!\nResults are unpredictable."));
  EXPECT_NE(Out().find("{0.0}A{0.1}"), std::string::npos);  // the fields before it count
  EXPECT_EQ(exporter.failed_runs(), 0);                     // the file was written
}

TEST_F(ExportTest, RecordsAndTheTreeWalk) {
  // Kind 2 drops its text; the next header replaces it. Levels count from the first header.
  exporter.Call("out.ptl");
  auto rec = [&](int level, int kind, const std::string& name, std::vector<Obj> objects = {}) {
    exporter.Call(HeaderCall(level, kind)->c_str());
    exporter.Call(EifText({{"NAME", name}}, objects).c_str());
  };
  rec(5, 4, "Root", {{{"TYPE", "PACKAGE"}, {"SYMBOLID", "1"}, {"NAME", "A"}}});
  rec(6, 2, "Ignored");
  rec(6, 4, "A", {{{"TYPE", "PACKAGE"}, {"SYMBOLID", "1"}, {"NAME", "Inner"}}});
  rec(7, 4, "Inner");
  rec(6, 1, "Root diagram");
  rec(6, 4, "Late");  // a package behind a class diagram of the same parent ends the walk
  EXPECT_EQ(exporter.record_count(), 5u);
  exporter.Call(nullptr);
  EXPECT_EQ(exporter.record_count(), 0u);  // the next export starts afresh
  std::string out = Out();
  EXPECT_NE(out.find("{16.0}Root{16.1}"), std::string::npos);
  EXPECT_NE(out.find("{16.0}Inner{16.1}"), std::string::npos);
  EXPECT_NE(out.find("{16.0}Root diagram{16.1}"), std::string::npos);
  EXPECT_EQ(out.find("Late"), std::string::npos);
  EXPECT_EQ(out.find("Ignored"), std::string::npos);
  // Package A has no box of its own name in its record, so Inner is written where its box is.
  EXPECT_NE(out.find("{19.0}Logical View::A::Inner{19.1}"), std::string::npos);
}

TEST_F(ExportTest, OnlyCapitalisedKindsAreObjectsOfTheModel) {
  ExportDiagram({"A"}, {Class(1, "A", "M"),
                        {{"TYPE", "class"}, {"SYMBOLID", "2"}, {"NAME", "Lower"}, {"PACKAGE", "M"}},
                        {{"TYPE", "FONT"}, {"FONT_NR", "1"}, {"FACENAME", "Arial"}}});
  std::string out = Out();
  EXPECT_TRUE(boxes.shown.empty());  // "class" is no class box, so it needs no table entry
  EXPECT_EQ(out.find("Lower"), std::string::npos);
  EXPECT_EQ(out.find("Arial"), std::string::npos);
}

TEST_F(ExportTest, FirstRecordMustBeAPackage) {
  Export({{0, 1, "D", {Class(1, "A", "M")}}});
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(fs.IsFile("out.ptl"));
}

TEST_F(ExportTest, ClaTableAwayFromItsPackageEndsTheWalk) {
  Export({{0, 4, "M", {}}, {1, 1, "D", {Class(1, "A", "M")}}, {0, 8, "M", {Cla("A")}}});
  // The table is never read, so the class box finds no entry.
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "E5032: Named class(es) not contained in CLA table!\nExport aborted."});
}

TEST_F(ExportTest, ResolutionRenumberingAndQualifiedNames) {
  // Sales (child of root M) owns Order; Order is drawn in two diagrams, in two records.
  Export({{0, 4, "M", {{{"TYPE", "PACKAGE"}, {"SYMBOLID", "1"}, {"NAME", "Sales"}}}},
          {1, 4, "Sales", {}},
          {1, 8, "Sales", {Cla("Order"), Cla("Order")}},
          {2, 1, "D1", {Class(7, "Order", "Sales")}},
          {2, 1, "D2", {Class(7, "Order", "Sales"), Class(8, "", "Sales")}}});
  std::string out = Out();
  // Record 3 and 4 both use SYMBOLID 7: 98407 and 131207; one canonical class, written once.
  EXPECT_NE(out.find("{0.0}Order{0.1}98407{0.2}"), std::string::npos);
  EXPECT_EQ(out.find("{0.0}Order{0.1}131207"), std::string::npos);
  EXPECT_NE(out.find("{2.0}Logical View::Sales::Order{2.1}1{"), std::string::npos);
  EXPECT_NE(out.find("{2.0}Logical View::Sales::Order{2.1}2{"), std::string::npos);
  EXPECT_NE(out.find("{2.21}98407{2.22}"), std::string::npos);
  EXPECT_EQ(out.find("{2.21}131207{2.22}"), std::string::npos);
  // An unnamed box is its own class: "$UNNAMED$" and its identifier; no name label.
  EXPECT_NE(out.find("{0.0}$UNNAMED$131208{0.1}131208{0.2}{0.15}"), std::string::npos);
  EXPECT_NE(out.find("{2.0}$UNNAMED$131208{2.1}3{2.2}0{2.3}0{2.4}{2.19}"), std::string::npos);
}

TEST_F(ExportTest, GeneralisationNeedsClassesAtBothEnds) {
  ExportDiagram({"A", "B", "C"},
                {Class(1, "A", "M"), Class(2, "B", "M"), Class(3, "C", "M"),
                 {{"TYPE", "NOTE"}, {"SYMBOLID", "4"}},
                 {{"TYPE", "PACKAGE"}, {"SYMBOLID", "5"}, {"NAME", "P"}},
                 Line("GENER_ROOT", 10, 4, 90), Line("BRANCH", 11, 90, 2),  // stem at a note
                 Line("GENER_ROOT", 12, 1, 91), Line("BRANCH", 13, 91, 5),  // branch at a package
                 Line("BRANCH", 14, 91, 2, {{"CORNER_COORD", "1,2,3,4"}}),
                 Line("BRANCH", 15, 91, 3), Line("GENER_ROOT", 16, 2, 92),
                 Line("BRANCH", 17, 92, 3)});
  std::string out = Out();
  // B has one superclass (A); C has two (A, then B) in relation order.
  EXPECT_NE(out.find("{0.0}B{0.1}65602{0.2}{0.6}{11.0}65614{11.1}{11.3}Logical View::A{11.4}65601{11.5}{0.7}"),
            std::string::npos);
  EXPECT_NE(out.find("{0.6}{11.0}65615{11.1}{11.3}Logical View::A{11.4}65601{11.5}"
                     "{11.0}65617{11.1}{11.3}Logical View::B{11.4}65602{11.5}{0.7}"),
            std::string::npos);
  EXPECT_EQ(out.find("65611{11.1}"), std::string::npos);
  // Three inheritance views; the one with points has them reversed: subclass end first.
  EXPECT_NE(out.find("{12.5}\t\t\t\t\t\t(9, 12)\n\t\t\t\t\t\t(3, 6){12.6}3{12.7}9{12.8}12{12.9}3{12.10}6"),
            std::string::npos);
}

TEST_F(ExportTest, MembersAndTheirBrokenLists) {
  ExportDiagram({"A"},
                {Class(1, "A", "M",
                       {{"ATTRIBUTES", "-id : int = 0 {length = 12.7, nullsok}\n+ok"},
                        {"OPERATIONS", "+get(in key : string = none, out value) : bool\n"
                                       "-stop(a,)\n#<<q>> quote\"d() {x}"},
                        {"ANNOTATION", "{persistence = persistent}"}})});
  std::string out = Out();
  EXPECT_NE(out.find("{14.0}get{14.1}1600000001{14.2}{14.6}bool{14.7}{14.8}"
                     "{15.0}key{15.1}{15.2}string{15.3}{15.4}none{15.5}{15.6}"
                     "{15.0}value{15.1}{15.6}{14.9}{14.10}Public{14.11}"),
            std::string::npos);
  EXPECT_NE(out.find("{14.0}stop{14.1}1600000002{14.2}{14.10}Private{14.11}"), std::string::npos);
  EXPECT_NE(out.find("{14.0}quote\\\"d{14.1}1600000003{14.2}{14.3}\n|x{14.4}q{14.5}{14.10}Protected{14.11}"),
            std::string::npos);
  EXPECT_NE(out.find("{13.0}id{13.1}{13.2}{21.0}Length{21.1}12{21.2}{21.0}NullsOK{21.1}TRUE{21.2}"
                     "{13.3}{13.4}1500000001{13.5}{13.6}\n|length = 12.7, nullsok{13.9}int{13.10}"
                     "{13.11}0{13.12}{13.15}"),
            std::string::npos);
  EXPECT_NE(out.find("{13.0}ok{13.1}{13.4}1500000002{13.5}{13.13}Public{13.14}{13.15}"), std::string::npos);
  EXPECT_NE(out.find("{0.3}\n|{persistence = persistent}"), std::string::npos);
  EXPECT_NE(out.find("{13.15}{0.13}{0.14}{0.15}"), std::string::npos);

  // One broken attribute entry drops all attributes; the operations stay.
  ExportDiagram({"A"}, {Class(1, "A", "M", {{"ATTRIBUTES", "+ok\nbad } x"}, {"OPERATIONS", "f()"}})});
  out = Out();
  EXPECT_EQ(out.find("{0.12}"), std::string::npos);
  EXPECT_NE(out.find("{0.10}{14.0}f{14.1}1600000004"), std::string::npos);
}

TEST_F(ExportTest, AssociationEntryAndView) {
  ExportDiagram({"X", "Y"},
                {Class(1, "X", "M"), Class(2, "Y", "M"),
                 Line("ASSOCIATION", 3, 1, 2,
                      {{"NAME", "has"}, {"STEREOTYPE", "<<s>>"}, {"TEXT4", " 1..* "},
                       {"TEXT9", "k : int"}, {"TEXT3", "{is_navigable = false}"},
                       {"CORNER_COORD", "10,20,30,40,50,60"}, {"TEXT2_X_POS", "7"},
                       {"TEXT_WIDTH", "4"}, {"TEXT8_Y_POS", "5"}})});
  std::string out = Out();
  EXPECT_EQ(Between(out, "{1.0}", "{1.43}"),
            "{1.0}has{1.1}65603{1.2}{1.4}s{1.5}{1.6}$UNNAMED$500065603{1.7}500065603{1.8}"
            "{1.12}Logical View::X{1.13}65601{1.14}{1.21}1..n{1.22}{1.23}TRUE"
            "{1.25}$UNNAMED$1000065603{1.26}1000065603{1.27}{1.28}\n|{is_navigable = false}"
            "{1.31}Logical View::Y{1.32}65602{1.33}{1.34}k{1.35}1850065603{1.36}{1.37}int{1.38}"
            "{1.39}{1.42}FALSE{1.43}");
  std::string view = Between(out, "{4.0}", "{4.94}");
  // c = 3 (after the two class views), name label 4, stereotype label 5, roles 6 and 8 (the
  // FROM multiplicity label takes 7). Name label: x from TEXT8? no: TEXT6 group has none, y 5.
  EXPECT_NE(view.find("{4.0}has{4.1}3{4.2}60{4.3}90{4.4}{4.5}4{4.6}3{4.7}0{4.8}45{4.9}1{4.10}0"
                      "{4.11}has{4.12}60{4.13}{4.14}5{4.15}3{4.16}0{4.17}45{4.18}0{4.19}s{4.20}120"
                      "{4.21}{4.23}{4.24}65603{4.25}$UNNAMED$500065603{4.26}6{4.27}3{4.28}30{4.29}60"
                      "{4.30}{4.40}{4.41}500065603{4.42}3{4.43}1{4.44}3"),
            std::string::npos)
      << view;
  // Group 4 has no keys of its own: label at 0; the view form of "1..*" stays "1..*".
  EXPECT_NE(view.find("{4.50}7{4.51}6{4.52}0{4.53}30{4.54}15{4.55}1..*{4.56}54{4.57}"
                      "{4.58}$UNNAMED$1000065603{4.59}8{4.60}3{4.61}150{4.62}180{4.63}"),
            std::string::npos)
      << view;
  EXPECT_NE(view.find("{4.76}2{4.77}3{4.78}60{4.79}90{4.80}\t\t\t\t\t\t(90, 120)\n\t\t\t\t\t\t(150, 180)"
                      "{4.81}60{4.82}90{4.83}150{4.84}180{4.85}{4.94}"),
            std::string::npos)
      << view;
  EXPECT_EQ(exporter.counters().view, 8);
}

TEST_F(ExportTest, TextsKeptByTheCallerGiveTheSameFile) {
  const std::vector<Rec> records = {
      {0, 4, "M", {}},
      {0, 8, "M", {Cla("X"), Cla("Y")}},
      {1, 1, "D", {Class(1, "X", "M"), Class(2, "Y", "M"), Line("ASSOCIATION", 3, 1, 2, {{"TEXT4", " 1..* "}})}}};
  Export(records);  // every text is gone after its call
  // The same calls, held whole until the run has ended, through a second load of the library.
  std::vector<std::string> calls = {"out.ptl"};
  for (const Rec& r : records) {
    calls.push_back(*HeaderCall(r.level, r.kind));
    calls.push_back(EifText({{"NAME", r.name}}, r.objects));
  }
  MemoryFileSystem kept_fs;
  kept_fs.Write("pwrite.dat", PackTemplate(MarkerBody()));
  Exporter kept(boxes, kept_fs, folder);
  for (const std::string& c : calls) kept.CallKept(c.c_str());
  kept.CallKept(nullptr);
  std::string copied, in_place;
  ASSERT_TRUE(fs.Read("out.ptl", &copied).ok());
  ASSERT_TRUE(kept_fs.Read("out.ptl", &in_place).ok());
  EXPECT_EQ(in_place, copied);
  EXPECT_NE(copied.find("1..*"), std::string::npos);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ExportTest, RoleLabelsTakeTheFirstPresentKeyOfTheirGroup) {
  ExportDiagram({"X", "Y"},
                {Class(1, "X", "M"), Class(2, "Y", "M"),
                 Line("ASSOCIATION", 3, 1, 2,
                      {{"TEXT", "r"}, {"TEXT2_X_POS", "10"}, {"TEXT_Y_POS", "4"},
                       {"TEXT2_Y_POS", "99"}, {"TEXT2_WIDTH", "6"}})});
  std::string out = Out();
  // x from TEXT2_X_POS, y from TEXT_Y_POS, width from TEXT2_WIDTH: gx = (10 + 3) * 3.
  EXPECT_NE(out.find("{4.31}5{4.32}4{4.33}39{4.34}42{4.35}1{4.36}48{4.37}r{4.38}60{4.39}"),
            std::string::npos);
  EXPECT_NE(out.find("{1.6}r{1.7}500065603{1.8}{1.10}r{1.11}"), std::string::npos);
}

TEST_F(ExportTest, AggregationTreeOneEntryAndViewPerBranch) {
  ExportDiagram({"W", "P", "Q", "R"},
                {Class(1, "W", "M"), Class(2, "P", "M"), Class(3, "Q", "M"), Class(4, "R", "M"),
                 Line("AGGREG_ROOT", 5, 1, 77, {{"CORNER_COORD", "0,0,10,10"}, {"TEXT3", "whole"}}),
                 Line("BRANCH", 6, 77, 2, {{"TEXT5", "*"}, {"CORNER_COORD", "10,10,20,20"}}),
                 Line("BRANCH", 7, 77, 3),
                 Line("BRANCH", 8, 77, 4)});
  std::string out = Out();
  EXPECT_EQ(Between(out, "{1.0}$UNNAMED$65606", "{1.43}"),
            "{1.0}$UNNAMED$65606{1.1}65606{1.2}{1.3}\n|whole{1.6}$UNNAMED$500065606{1.7}500065606"
            "{1.8}{1.12}Logical View::W{1.13}65601{1.14}{1.23}TRUE{1.24}{1.25}$UNNAMED$1000065606"
            "{1.26}1000065606{1.27}{1.31}Logical View::P{1.32}65602{1.33}{1.40}0..n{1.41}{1.42}TRUE{1.43}");
  EXPECT_NE(out.find("{1.0}$UNNAMED$65607"), std::string::npos);
  EXPECT_NE(out.find("{1.0}$UNNAMED$65608"), std::string::npos);
  // Views: classes 1 to 4; first branch e = 5 with roles 6, 7 and its multiplicity label 8;
  // the next branch starts at 9, the last at 12.
  EXPECT_NE(out.find("{4.0}$UNNAMED$65606{4.1}5{4.2}15{4.3}15{4.4}{4.22}"), std::string::npos);
  EXPECT_NE(out.find("{4.26}6{4.27}5{4.28}0{4.29}0{4.30}"), std::string::npos);
  EXPECT_NE(out.find("{4.86}8{4.87}7{4.88}0{4.89}30{4.90}15{4.91}0..*{4.92}54{4.93}{4.94}"),
            std::string::npos);
  EXPECT_NE(out.find("{4.0}$UNNAMED$65607{4.1}9{"), std::string::npos);
  EXPECT_NE(out.find("{4.0}$UNNAMED$65608{4.1}12{"), std::string::npos);
  EXPECT_EQ(exporter.counters().view, 14);
}

TEST_F(ExportTest, LinksNotesDependenciesAndFreeText) {
  ExportDiagram({"A", "B"},
                {Class(1, "A", "M"), Class(2, "B", "M"),
                 {{"TYPE", "NOTE"}, {"SYMBOLID", "3"}, {"TEXT", "one\ntwo\nthree"}},
                 Line("ASSOCIATION", 4, 1, 2), Line("ASSOCIATION", 5, 2, 1),
                 Line("GENER_ROOT", 6, 1, 80), Line("BRANCH", 7, 80, 2),
                 Line("SLOPE_ANCHORLINE", 8, 4, 5),  // two associations: both kinds of link
                 Line("SLOPE_ANCHORLINE", 9, 1, 7),  // class to generalisation branch: note link only? no: neither
                 Line("ANCHORLINE", 10, 3, 1),
                 Line("DEPENDENCY", 11, 1, 2, {{"TEXT1", "<<use>>"}, {"TEXT2", "calls"}}),
                 {{"TYPE", "FREECOMMENT"}, {"SYMBOLID", "12"}, {"TEXT", "a\nb"}}});
  std::string out = Out();
  EXPECT_NE(out.find("{3.7}3{3.8}-50{3.9}\n|one\n|two\n|three{3.10}"), std::string::npos);
  EXPECT_NE(out.find("{5.0}{5.1}"), std::string::npos);  // anchor line without text
  EXPECT_EQ(out.find("{5.2}"), std::string::npos);
  EXPECT_NE(out.find("{8.3}2{8.4}0{8.5}\n|a\n|b{8.6}"), std::string::npos);
  // Link 8 is written as a note link and as a class link; link 9 touches a branch that is in a
  // generalisation relation and a class, so it is neither.
  size_t note_link = out.find("{6.0}");
  size_t class_link = out.find("{7.0}");
  ASSERT_NE(note_link, std::string::npos);
  ASSERT_NE(class_link, std::string::npos);
  EXPECT_EQ(out.find("{6.0}", note_link + 1), std::string::npos);
  EXPECT_EQ(out.find("{7.0}", class_link + 1), std::string::npos);
  // The dependency: a uses relation of A and a view with its label and stereotype label.
  EXPECT_NE(out.find("{0.8}{9.0}65611{9.1}{9.3}use{9.4}{9.5}calls{9.6}{9.7}Logical View::B{9.8}65602{9.9}{0.9}"),
            std::string::npos);
  EXPECT_NE(out.find("{10.5}calls{10.6}{10.7}"), std::string::npos);
  EXPECT_NE(out.find("{10.12}use{10.13}120{10.14}{10.16}"), std::string::npos);
  EXPECT_EQ(out.find("{10.15}"), std::string::npos);
}

TEST_F(ExportTest, PackagesImportsAndPackageViews) {
  Export({{0, 4, "M",
           {{{"TYPE", "PACKAGE"}, {"SYMBOLID", "1"}, {"NAME", "A"}, {"STEREOTYPE", "<<sub>>"}},
            {{"TYPE", "PACKAGE"}, {"SYMBOLID", "2"}, {"NAME", "B"}},
            {{"TYPE", "NOTE"}, {"SYMBOLID", "3"}},
            Line("DEPENDENCY", 4, 1, 2), Line("SLOPE_ANCHORLINE", 5, 3, 4),
            Line("SLOPE_ANCHORLINE", 6, 3, 9)}},
          {1, 4, "A", {{{"TYPE", "PACKAGE"}, {"SYMBOLID", "1"}, {"NAME", "B"}}}},
          {1, 4, "B", {}}});
  std::string out = Out();
  // A's entry holds its import of B and A's contents; B's box in A's record is not canonical.
  EXPECT_NE(out.find("{17.0}A{17.1}1{17.2}{17.4}sub{17.5}{17.6}{18.0}4{18.1}Logical View::B{18.2}2{18.3}{17.7}{17.8}<S>"),
            std::string::npos);
  EXPECT_NE(out.find("{17.0}B{17.1}2{17.2}{17.8}<S>"), std::string::npos);
  EXPECT_EQ(out.find("{17.0}B{17.1}32801"), std::string::npos);
  EXPECT_EQ(out.find("{17.9}"), std::string::npos);
  // Package dependency view and one note link (the other end names no object).
  EXPECT_NE(out.find("{20.0}"), std::string::npos);
  size_t link = out.find("{6.0}");
  ASSERT_NE(link, std::string::npos);
  EXPECT_EQ(out.find("{6.0}", link + 1), std::string::npos);
  EXPECT_NE(out.find("{19.10}{19.11}"), std::string::npos);  // stereotype label of A
}

TEST_F(ExportTest, CountersGoOnAcrossExportsOfOneLoad) {
  ExportDiagram({"A"}, {Class(1, "A", "M", {{"ATTRIBUTES", "x"}})});
  EXPECT_NE(Out().find("{2.1}1{2.2}"), std::string::npos);
  ExportDiagram({"A"}, {Class(1, "A", "M", {{"ATTRIBUTES", "x"}})});
  std::string out = Out();
  EXPECT_NE(out.find("{2.1}2{2.2}"), std::string::npos);
  EXPECT_NE(out.find("1500000002"), std::string::npos);
  EXPECT_NE(out.find("{16.1}1700000003"), std::string::npos);
}

TEST_F(ExportTest, UnsoundInputNeverReadsOutOfBounds) {
  // Points short or odd, ends naming nothing, texts without FS or objects without RS.
  ExportDiagram({"A"}, {Class(1, "A", "M"), Line("ASSOCIATION", 2, 1, 1, {{"CORNER_COORD", "5"}}),
                        Line("DEPENDENCY", 3, 1, 1, {{"CORNER_COORD", ""}}),
                        Line("ANCHORLINE", 4, 1, 999, {{"CORNER_COORD", "1,2,3"}})});
  EXPECT_NE(Out().find("{4.78}0{4.79}0{4.80}{4.81}"), std::string::npos);
  exporter.Call("out.ptl");
  exporter.Call(HeaderCall(0, 4)->c_str());
  exporter.Call("no separators at all");
  exporter.Call(HeaderCall(0, 1)->c_str());
  exporter.Call("\x1C\x1C\x1ETYPE=CLASS");
  exporter.Call(nullptr);
  EXPECT_EQ(Out(), "<P><S>{16.0}{16.1}1700000003{16.2}{16.3}{16.4}<E>");
}

TEST_F(ExportTest, DeepAndSelfRepeatingNestingStaysBounded) {
  // 300 nested packages, all named A, each showing a box A: the walk stops at 100 levels, and
  // only the first box A (the canonical one) writes the nested contents, each node once.
  std::vector<Rec> records;
  for (int level = 0; level < 300; ++level)
    records.push_back({level, 4, "A", {{{"TYPE", "PACKAGE"}, {"SYMBOLID", "1"}, {"NAME", "A"}}}});
  Export(records);
  std::string out = Out();
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_NE(out.find("{16.0}A{16.1}"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 3), "<E>");
  size_t diagrams = 0;
  for (size_t p = out.find("{16.0}"); p != std::string::npos; p = out.find("{16.0}", p + 1)) ++diagrams;
  EXPECT_EQ(diagrams, 100u);
}

// Our template compiled and packed, as pwrite.dat holds it.
std::string OurTemplate() {
  std::string src, body, error;
  EXPECT_TRUE(NewSystemFileSystem()->Read(std::string(CLPETAL_SOURCE_DIR) + "/template/pwrite.tpl", &src).ok());
  EXPECT_TRUE(CompileTemplateSource(src, &body, &error)) << error;
  return PackTemplate(body);
}

TEST_F(ExportTest, QuoteAndBackslashInEveryQuotedStringReadBack) {
  // One place at a time holds a double quote and a backslash: the file shows them escaped and
  // still reads as one whole model (`initv ""hi"")` would not).
  const std::string q = "q\"\\u";        // as the host gives it
  const std::string w = "q\\\"\\\\u";    // as a quoted string of the file holds it
  struct Case {
    const char* place;
    const char* object;  // package, diagram, P (package box), A (class), assoc, dep, anchor
    const char* key;
    std::string value;   // "$" stands for the quote and the backslash
  } cases[] = {
      {"package name", "package", "NAME", "$"},
      {"diagram name", "diagram", "NAME", "$"},
      {"package box name", "P", "NAME", "$"},
      {"package stereotype", "P", "STEREOTYPE", "<<$>>"},
      {"package colours", "P", "BKG_COLOUR", "$"},
      {"class name", "A", "NAME", "$"},
      {"class stereotype", "A", "STEREOTYPE", "<<$>>"},
      {"class fill colour", "A", "BKG_COLOUR", "$"},
      {"class line colour", "A", "LINE_COLOUR", "$"},
      {"attribute name", "A", "ATTRIBUTES", "+$"},
      {"attribute type", "A", "ATTRIBUTES", "+a : $"},
      {"attribute initial value", "A", "ATTRIBUTES", "+a = $"},
      {"attribute stereotype", "A", "ATTRIBUTES", "<<$>> a"},
      {"column type property", "A", "ATTRIBUTES", "a {columntype = $}"},
      {"operation name", "A", "OPERATIONS", "$()"},
      {"operation return type", "A", "OPERATIONS", "f() : $"},
      {"operation stereotype", "A", "OPERATIONS", "<<$>> f()"},
      {"parameter name", "A", "OPERATIONS", "f($)"},
      {"parameter type", "A", "OPERATIONS", "f(p : $)"},
      {"parameter default value", "A", "OPERATIONS", "f(p = $)"},
      {"association name", "assoc", "NAME", "$"},
      {"association stereotype", "assoc", "STEREOTYPE", "<<$>>"},
      {"role name", "assoc", "TEXT", "$"},
      {"role name at the destination", "assoc", "TEXT1", "$"},
      {"qualifier", "assoc", "TEXT10", "$ : $"},
      {"association line colour", "assoc", "LINE_COLOUR", "$"},
      {"dependency label", "dep", "TEXT2", "$"},
      {"dependency stereotype", "dep", "TEXT1", "<<$>>"},
      {"anchor line text", "anchor", "TEXT", "$"},
  };
  fs.Write("pwrite.dat", OurTemplate());
  for (const Case& c : cases) {
    const std::string value = ReplaceAll(c.value, "$", q);
    const std::string object = c.object;
    auto with = [&](const char* label, Obj o) {
      if (object != label) return o;
      for (auto& [key, v] : o)
        if (key == c.key) return v = value, o;
      o.push_back({c.key, value});
      return o;
    };
    const std::string package = object == "package" ? value : "M";
    const std::string diagram = object == "diagram" ? value : "D";
    const std::string a = object == "A" && std::string(c.key) == "NAME" ? value : "A";
    Export({{0, 4, package,
             {with("P", {{"TYPE", "PACKAGE"}, {"SYMBOLID", "5"}, {"NAME", "P"}})}},
            {0, 8, package, {Cla(a), Cla("B")}},
            {1, 1, diagram,
             {with("A", Class(1, a, package)), Class(2, "B", package),
              with("assoc", Line("ASSOCIATION", 3, 1, 2)),
              with("dep", Line("DEPENDENCY", 4, 1, 2)),
              {{"TYPE", "NOTE"}, {"SYMBOLID", "6"}},
              with("anchor", Line("ANCHORLINE", 7, 6, 1))}}});
    const std::string out = Out();
    std::string error;
    EXPECT_TRUE(boxes.shown.empty()) << c.place;
    EXPECT_NE(out.find(w), std::string::npos) << c.place;
    EXPECT_TRUE(CheckModelFile(out, &error)) << c.place << ": " << error;
  }
}

TEST(GeneratedTrees, OurTemplateWritesWellFormedFiles) {
  std::string body, error;
  // Generated trees through the real template: well-formed, identifiers and views consistent.
  for (int packages : {1, 7, 40}) {
    TreeShape shape;
    shape.packages = packages;
    shape.output = "gen.ptl";
    GeneratedTree tree = GenerateTree(shape);
    MemoryFileSystem fs;
    std::string src;
    auto real = NewSystemFileSystem();
    ASSERT_TRUE(real->Read(std::string(CLPETAL_SOURCE_DIR) + "/template/pwrite.tpl", &src).ok());
    ASSERT_TRUE(CompileTemplateSource(src, &body, &error)) << error;
    fs.Write("pwrite.dat", PackTemplate(body));
    FakeMessageBox boxes;
    FakeFolder folder;
    Exporter ex(boxes, fs, folder);
    for (const Call& c : tree.calls) ex.Call(c ? c->c_str() : nullptr);
    EXPECT_TRUE(boxes.shown.empty());
    std::string out;
    ASSERT_TRUE(fs.Read("gen.ptl", &out).ok());
    EXPECT_TRUE(CheckModelFile(out, &error)) << packages << ": " << error;
    if (packages == 1) {
      // Cut anywhere before its last line end, the file is no whole model (every 11th byte
      // and the last one, to keep the test short).
      const size_t end = out.find_last_not_of("\r\n") + 1;
      std::vector<size_t> cuts;
      for (size_t cut = 0; cut < end; cut += 11) cuts.push_back(cut);
      cuts.push_back(end - 1);
      for (size_t cut : cuts)
        EXPECT_FALSE(CheckModelFile(out.substr(0, cut), &error)) << "cut at " << cut << " passes";
    }
  }
}

// The records of a generated tree as the exporter keeps them; their texts go to `texts`.
std::vector<Record> RecordsOf(const GeneratedTree& tree, std::vector<std::string>* texts) {
  std::vector<Record> records;
  for (size_t i = 1; i + 1 < tree.calls.size(); i += 2) {
    const std::string& header = *tree.calls[i];
    const std::string& text = *tree.calls[i + 1];
    const int kind = header[2];
    if (kind != kClassDiagramRecord && kind != kPackageRecord && kind != kClaTableRecord) continue;
    texts->push_back(text.substr(0, eif::CopyLength(text.c_str())));
    records.push_back(Record{static_cast<int16_t>(static_cast<unsigned char>(header[0]) |
                                                  static_cast<unsigned char>(header[1]) << 8),
                             static_cast<int8_t>(kind), {}});
  }
  return records;
}

TEST(GeneratedTrees, TwoReadersBuildTheModelOfOne) {
  // A generated tree's records, with a field that is no key in a record of each half.
  TreeShape shape;
  shape.packages = 30;
  GeneratedTree tree = GenerateTree(shape);
  std::vector<std::string> texts;
  std::vector<Record> records = RecordsOf(tree, &texts);
  ASSERT_GT(records.size(), 20u);
  for (size_t r : {size_t{3}, records.size() - 2}) {
    const size_t gs = texts[r].rfind('\x1D');
    ASSERT_NE(gs, std::string::npos);
    texts[r].insert(gs + 1, "\r\nnot a key=1\x1D");
  }
  for (size_t r = 0; r < records.size(); ++r) records[r].text = texts[r];
  Template tpl;
  ASSERT_TRUE(ParseTemplate(PackTemplate(MarkerBody()), &tpl));
  auto build = [&](size_t bytes_for_two_threads, int* bad) {
    Model model;
    EXPECT_EQ(BuildModel(records, &model, [&] { ++*bad; }, bytes_for_two_threads), BuildResult::kReady);
    Counters counters;
    return WriteModelText(model, tpl, counters, SIZE_MAX);
  };
  int bad_one = 0, bad_two = 0;
  const std::string one = build(SIZE_MAX, &bad_one);
  const std::string two = build(0, &bad_two);
  EXPECT_EQ(two, one);
  EXPECT_EQ(bad_one, 2);
  EXPECT_EQ(bad_two, 2);
  // Without the class tables the classes are in none, read either way.
  std::vector<Record> no_tables;
  for (const Record& r : records)
    if (r.kind != kClaTableRecord) no_tables.push_back(r);
  for (size_t bytes_for_two_threads : {size_t{0}, SIZE_MAX}) {
    Model model;
    EXPECT_EQ(BuildModel(no_tables, &model, [] {}, bytes_for_two_threads), BuildResult::kClassNotInTable);
  }
}

TEST(GeneratedTrees, TwoPartsWriteTheFileOfOne) {
  // A tree of many small diagrams, and one whose diagram entries are larger than what the
  // diagram part may have made ahead of the rest.
  TreeShape many;
  many.packages = 30;
  TreeShape large;
  large.packages = 2;
  large.diagrams = 1;
  large.classes = 12000;
  Template tpl;
  ASSERT_TRUE(ParseTemplate(PackTemplate(MarkerBody()), &tpl));
  for (const TreeShape& shape : {many, large}) {
    std::vector<std::string> texts;
    std::vector<Record> records = RecordsOf(GenerateTree(shape), &texts);
    for (size_t r = 0; r < records.size(); ++r) records[r].text = texts[r];
    Model model;
    ASSERT_EQ(BuildModel(records, &model, [] {}), BuildResult::kReady);
    auto text = [&](size_t objects_for_two_parts) {
      Counters counters;
      return WriteModelText(model, tpl, counters, objects_for_two_parts);
    };
    auto file = [&](size_t objects_for_two_parts) {
      MemoryFileSystem fs;
      std::unique_ptr<FileWriter> out;
      EXPECT_TRUE(fs.Create("m.ptl", &out).ok());
      Counters counters;
      EXPECT_TRUE(WriteModelFile(model, tpl, counters, *out, objects_for_two_parts).ok());
      EXPECT_TRUE(out->Close().ok());
      std::string bytes;
      EXPECT_TRUE(fs.Read("m.ptl", &bytes).ok());
      return bytes;
    };
    const std::string one = text(SIZE_MAX);
    EXPECT_EQ(text(0), one);
    const std::string one_file = file(SIZE_MAX);
    EXPECT_EQ(file(0), one_file);
    EXPECT_EQ(ReplaceAll(one_file, "\r\n", "\n"), one);
    if (shape.classes == large.classes) {
      // Its largest diagram entry: from a diagram section's first fragment to the next.
      const std::string start = "{" + std::to_string(kDiagramSection) + ".0}";
      size_t largest = 0;
      for (size_t at = one.find(start); at != std::string::npos;) {
        const size_t next = one.find(start, at + 1);
        largest = std::max(largest, (next == std::string::npos ? one.size() : next) - at);
        at = next;
      }
      EXPECT_GT(largest, size_t{5} << 20);
    }
  }
}

TEST(Model, RenumberedNumbersReadAsTheirTexts) {
  // Numbers beyond what the reader takes whole, negative, blank, not numbers, and absent.
  const std::vector<std::string> texts = {
      EifText({{"NAME", "M"}}, {}), EifText({{"NAME", "M"}}, {Cla("A")}),
      EifText({{"NAME", "D"}},
              {Class(1, "A", "M"),
               {{"TYPE", "NOTE"}, {"SYMBOLID", "99999999999999"}},
               {{"TYPE", "NOTE"}, {"SYMBOLID", "10995116277759"}},  // renumbered: read short
               Line("BRANCH", -7, 1, 2, {{"FROM_BOX_ID", "1099511627776"}}),
               {{"TYPE", "BRANCH"}, {"SYMBOLID", " 12 "}, {"FROM_BOX_ID", "x1"},
                {"DESTINATION_BOX_ID", "-1099511627800"}},
               {{"TYPE", "NOTE"}}})};
  std::vector<Record> records = {{0, kPackageRecord, texts[0]},
                                 {0, kClaTableRecord, texts[1]},
                                 {1, kClassDiagramRecord, texts[2]}};
  for (size_t bytes_for_two_threads : {size_t{0}, SIZE_MAX}) {
    Model model;
    ASSERT_EQ(BuildModel(records, &model, [] {}, bytes_for_two_threads), BuildResult::kReady);
    ASSERT_EQ(model.objects.size(), 7u);
    for (int o = 0; o < 7; ++o)
      for (int key : {eif::SYMBOLID, eif::FROM_BOX_ID, eif::DESTINATION_BOX_ID})
        EXPECT_EQ(model.Int(o, key), model.FieldInt(o, key)) << o << " " << eif::KeyName(key);
    EXPECT_EQ(model.Int(4, eif::SYMBOLID), 2 * 32800 - 7);
  }
}

TEST(Indexes, GroupsAndListsKeepTheOrderOfArrival) {
  GroupIndex<int64_t, IdHash> ids;
  // Keys that differ only in high bits; the table grows many times on the way.
  for (int64_t k = 0; k < 5000; ++k) ASSERT_EQ(ids.Add(k << 32), k);
  for (int64_t k = 4999; k >= 0; --k) ASSERT_EQ(ids.Add(k << 32), k);
  EXPECT_EQ(ids.Find(int64_t{17} << 32), 17);
  EXPECT_EQ(ids.Find(17), -1);
  EXPECT_EQ(ids.size(), 5000u);

  GroupIndex<std::string_view, TextHash> names;
  EXPECT_EQ(names.Find("a"), -1);  // nothing added yet
  std::vector<int> groups;
  for (std::string_view name : {"b", "a", "b", "", "a"}) groups.push_back(names.Add(name));
  EXPECT_EQ(groups, (std::vector<int>{0, 1, 0, 2, 1}));
  EXPECT_EQ(names.Find(""), 2);
  EXPECT_EQ(names.Find("c"), -1);

  DenseLists lists;
  for (auto [key, value] : std::vector<std::pair<int, int>>{{2, 10}, {0, 11}, {2, 12}, {5, 13}, {-1, 14}})
    lists.Add(key, value);
  lists.Build(3);
  auto list = [&](int key) { return std::vector<int>(lists.Of(key).begin(), lists.Of(key).end()); };
  EXPECT_EQ(list(2), (std::vector<int>{10, 12}));
  EXPECT_EQ(list(0), (std::vector<int>{11}));
  EXPECT_TRUE(lists.Of(1).empty());
  EXPECT_TRUE(lists.Of(5).empty());  // beyond the keys built
  EXPECT_TRUE(lists.Of(-1).empty());
}

TEST(Output, EscapesNumbersAndLineBreaksAsAPlainLoopWould) {
  // Texts of every length up to three machine words with a quote, a backslash or a line break
  // at each place (the fast path reads them a word at a time), into a string and into a file.
  std::vector<std::string> texts;
  for (size_t n = 0; n <= 24; ++n) {
    texts.push_back(std::string(n, 'a'));
    for (size_t at = 0; at < n; ++at)
      for (char c : {'"', '\\', '\n'}) {
        std::string t(n, 'b');
        t[at] = c;
        texts.push_back(t);
      }
  }
  const int64_t numbers[] = {0, 7, -7, 9, 10, 99, 100, 101, 1234567890, -1500000001,
                             INT64_MAX, INT64_MIN};
  for (bool crlf : {false, true}) {
    std::string expected;
    auto lf = [&](char c) { return c == '\n' && crlf ? std::string("\r\n") : std::string(1, c); };
    MemoryFileSystem fs;
    std::unique_ptr<FileWriter> file;
    ASSERT_TRUE(fs.Create("o", &file).ok());
    {
      Output out(crlf ? file.get() : nullptr);
      for (const std::string& t : texts) {
        out.AppendEscaped(t);
        for (char c : t) expected += (c == '"' || c == '\\' ? "\\" : "") + lf(c);
        out.AppendMultiLine(t);
        expected += lf('\n') + "|";
        for (char c : t) expected += c == '\n' ? lf(c) + "|" : lf(c);
      }
      for (int64_t v : numbers) {
        out.AppendNumber(v);
        expected += std::to_string(v) + ";";
        out.Raw(";", 1);
      }
      if (crlf) {
        ASSERT_TRUE(out.Finish().ok());
      } else {
        EXPECT_EQ(out.Take(), expected);
      }
    }
    if (crlf) {
      ASSERT_TRUE(file->Close().ok());
      std::string bytes;
      ASSERT_TRUE(fs.Read("o", &bytes).ok());
      EXPECT_EQ(bytes, expected);
    }
  }
}

TEST(Checker, FindsBrokenFiles) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: fine
  } cases[] = {
      {"(a id 1 (b x_ref 1 view 2 (c p_view 2 q_view 0)))", nullptr},
      {"(a id 1", "not closed"},
      {"(a))", "unbalanced"},
      {"(a x_ref 3 id 1)", "names no defined identifier"},
      {"(a view 3 (b view 2))", "out of order"},
      {"(a p_view 4)", "names no view"},
      {"(a id 1 id 1)", "defined twice"},
      {"(a \"open)", "string not closed"},
      {"(a initv \"\"hi\"\")", "does not end at its closing quote"},
      {"(a label \"x\"y)", "does not end at its closing quote"},
      {"(a label x\"y\")", "right behind other text"},
      {"(a label \"x\\\\\"y\")", "does not end at its closing quote"},
      {"(a label \"x\\\"y\\\\\"\n id 1(b \"\"))", nullptr},
      {"(a documentation\n|text (with ) brackets\n)", nullptr},
      {"(a id \"x\")", "without a number"},
      {"(a id 16000000044444444444444)", "without a number"},
      {"", "no model"},
      {" \r\n", "no model"},
      {"(a) (b)", "after the end of the model"},
      {"x (a)", "outside the model"},
      {"(a) x", "outside the model"},
  };
  for (const auto& c : cases) {
    std::string error;
    bool ok = CheckModelFile(c.text, &error);
    if (c.error == nullptr) {
      EXPECT_TRUE(ok) << c.text << ": " << error;
    } else {
      EXPECT_FALSE(ok) << c.text;
      EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
    }
  }
}

TEST(Capture, RoundTripAndTruncation) {
  std::vector<Call> calls = {TextCall("out.ptl"), HeaderCall(258, 4), std::nullopt};
  std::string bytes = WriteCapture(calls);
  std::vector<Call> back;
  std::string error;
  ASSERT_TRUE(ReadCapture(bytes, &back, &error));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[1]->substr(0, 3), std::string("\x02\x01\x04", 3));
  EXPECT_FALSE(back[2].has_value());
  EXPECT_FALSE(ReadCapture(bytes.substr(0, bytes.size() - 2), &back, &error));
  EXPECT_FALSE(ReadCapture(bytes.substr(0, 6), &back, &error));
}

// The calls handed on where they lie in the capture: a reader of a header (three bytes) or of
// a text (up to its zero) must never run past a call, whatever its length; the capture lies in
// a block of exactly its size, so that reading past its end is caught.
TEST(Capture, CallsReadInPlaceStayInsideTheirBytes) {
  const std::vector<Call> calls = {TextCall("out.ptl"), HeaderCall(1, 4), std::string("\x01", 1),
                                   std::string(), std::nullopt, std::string("AB\0", 3),
                                   std::string("no zero")};
  const std::string written = WriteCapture(calls);
  const std::vector<char> block(written.begin(), written.end());
  const std::string_view bytes(block.data(), block.size());
  std::vector<CallSpan> spans;
  std::vector<Call> copies;
  std::string error, room;
  ASSERT_TRUE(IndexCapture(bytes, &spans, &error));
  ASSERT_TRUE(ReadCapture(bytes, &copies, &error));
  ASSERT_EQ(spans.size(), calls.size());
  for (size_t i = 0; i < spans.size(); ++i) {
    const char* data = CallBytes(bytes, spans[i], &room);
    ASSERT_EQ(data == nullptr, !copies[i].has_value()) << i;
    if (data == nullptr) continue;
    EXPECT_EQ(std::string(data, 3), copies[i]->substr(0, 3)) << i;
    EXPECT_EQ(std::string(data), std::string(copies[i]->c_str())) << i;
  }
  EXPECT_EQ(CallBytes(bytes, spans[0], &room), bytes.data() + spans[0].offset);  // not copied
  EXPECT_FALSE(IndexCapture(bytes.substr(0, bytes.size() - 1), &spans, &error));
  EXPECT_EQ(error, "capture ends inside a call of 7 bytes");
}

}  // namespace
}  // namespace talvo::clpetal
