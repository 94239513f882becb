// The .docx writer: its zip container, XML scanner and metafile sizes, and the substitute for
// Word writing new documents and appending to existing ones.
#include "dodozed/word/docx.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/bytes.h"
#include "common/filesystem.h"
#include "dodozed/word/substitute.h"
#include "dodozed/word/test_fixture.h"
#include "dodozed/word/wmf.h"
#include "dodozed/word/word_export.h"
#include "dodozed/word/xml.h"
#include "dodozed/word/zip.h"

namespace talvo::word {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const char kW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

std::string Wmf(int w, int h, int inch) { return testing::TestWmf(w, h, inch); }

std::string Part(const std::string& docx, const std::string& name) {
  ZipArchive z;
  Status st = ZipArchive::Read(docx, &z);
  EXPECT_TRUE(st.ok()) << st.message();
  const ZipEntry* e = z.Find(name);
  if (!e) return "<missing " + name + ">";
  std::string text;
  EXPECT_TRUE(ZipArchive::Extract(*e, &text).ok());
  return text;
}

// What the main part holds, read back with the scanner.
struct Body {
  std::vector<std::string> children;  // local names of the body's children
  std::vector<std::string> texts;     // w:t contents in order
  std::vector<std::string> bookmarks, anchors;
  int page_breaks = 0, pictures = 0;
  std::vector<std::string> embeds;
};

Body ReadBody(const std::string& xml) {
  Body b;
  XmlScanner sc(xml);
  XmlTag t;
  size_t text_from = std::string::npos;
  while (sc.Next(&t)) {
    if (t.uri == kW && t.depth == 2 && t.kind != XmlTag::kEnd) b.children.push_back(t.local);
    if (t.uri == kW && t.local == "t" && t.kind == XmlTag::kStart) text_from = t.end;
    if (t.uri == kW && t.local == "t" && t.kind == XmlTag::kEnd)
      b.texts.push_back(xml.substr(text_from, t.begin - text_from));
    if (t.kind == XmlTag::kEnd) continue;
    auto attr = [&t](const char* uri, const char* local) {
      const std::string* v = t.Attr(uri, local);
      return v ? *v : std::string("<none>");
    };
    if (t.uri == kW && t.local == "bookmarkStart") b.bookmarks.push_back(attr(kW, "name"));
    if (t.uri == kW && t.local == "hyperlink") b.anchors.push_back(attr(kW, "anchor"));
    if (t.uri == kW && t.local == "br" && t.Attr(kW, "type") && *t.Attr(kW, "type") == "page") ++b.page_breaks;
    if (t.local == "inline") ++b.pictures;
    if (t.local == "blip")
      b.embeds.push_back(attr("http://schemas.openxmlformats.org/officeDocument/2006/relationships", "embed"));
  }
  EXPECT_TRUE(sc.error().ok()) << sc.error().message();
  return b;
}

TEST(Zip, RoundTripKeepsUnchangedEntriesAsStored) {
  ZipArchive z;
  ASSERT_TRUE(z.Put("a.xml", "<a/>").ok());
  ASSERT_TRUE(z.Put("media/big.bin", std::string(100000, 'x')).ok());
  ASSERT_TRUE(z.Put("empty", "").ok());
  std::string bytes;
  ASSERT_TRUE(z.Write(&bytes).ok());
  ZipArchive r;
  ASSERT_TRUE(ZipArchive::Read(bytes, &r).ok());
  std::string text;
  ASSERT_TRUE(ZipArchive::Extract(*r.Find("MEDIA/BIG.BIN"), &text).ok());
  EXPECT_EQ(text, std::string(100000, 'x'));
  ASSERT_TRUE(ZipArchive::Extract(*r.Find("empty"), &text).ok());
  EXPECT_EQ(text, "");
  // Replacing one entry keeps its place and the other entries' bytes.
  ASSERT_TRUE(r.Put("A.XML", "<b/>").ok());
  std::string again;
  ASSERT_TRUE(r.Write(&again).ok());
  ZipArchive r2;
  ASSERT_TRUE(ZipArchive::Read(again, &r2).ok());
  EXPECT_EQ(r2.entries()[0].name, "a.xml");
  EXPECT_EQ(r2.entries()[1].raw, z.entries()[1].raw);
}

TEST(Zip, DamagedArchivesAreRefused) {
  ZipArchive z;
  ASSERT_TRUE(z.Put("word/document.xml", std::string(3000, 'q') + "<end/>").ok());
  std::string good;
  ASSERT_TRUE(z.Write(&good).ok());
  // Every cut of the archive.
  for (size_t n = 0; n < good.size(); ++n) {
    ZipArchive r;
    EXPECT_FALSE(ZipArchive::Read(good.substr(0, n), &r).ok()) << n;
  }
  struct Case {
    const char* what;
    size_t offset;  // from the start of the central directory entry, or of the data
    bool central;
    uint8_t value;
    bool read_fails;  // else: extracting fails
  };
  ByteView v(good.data(), good.size());
  size_t end = good.size() - 22;
  size_t cd = v.U32(end + 16);
  size_t data = 30 + 17;
  const Case cases[] = {
      {"encrypted", 8, true, 0x01, true},        {"unknown method", 10, true, 0x09, true},
      {"size too large", 27, true, 0x7F, false}, {"crc", 16, true, 0x55, false},
      {"packed data", 5, false, 0xFF, false},    {"64-bit size", 20, true, 0xFF, true},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    size_t at = (c.central ? cd : data) + c.offset;
    if (std::string(c.what) == "64-bit size") {
      for (int i = 0; i < 4; ++i) bad[at + static_cast<size_t>(i)] = '\xFF';
    } else {
      bad[at] = static_cast<char>(c.value);
    }
    ZipArchive r;
    Status st = ZipArchive::Read(bad, &r);
    if (c.read_fails) {
      EXPECT_FALSE(st.ok()) << c.what;
      continue;
    }
    ASSERT_TRUE(st.ok()) << c.what;
    std::string out;
    EXPECT_FALSE(ZipArchive::Extract(r.entries()[0], &out).ok()) << c.what;
  }
  // Two entries of one name.
  ZipArchive dup;
  ASSERT_TRUE(dup.Put("a", "1").ok());
  ASSERT_TRUE(dup.Put("b", "2").ok());
  std::string two;
  ASSERT_TRUE(dup.Write(&two).ok());
  two[two.rfind('b')] = 'a';
  ZipArchive r;
  EXPECT_FALSE(ZipArchive::Read(two, &r).ok());
}

TEST(Xml, ScannerResolvesNamespacesAndRefusesBrokenText) {
  XmlScanner sc(
      "<?xml version=\"1.0\"?><!-- c --><x:a xmlns:x=\"urn:x\" k='1 &amp; 2'><b xmlns=\"urn:d\">"
      "<![CDATA[<not/>]]><x:c x:v=\"&#x41;&#66;\"/></b></x:a>");
  XmlTag t;
  std::vector<std::string> seen;
  while (sc.Next(&t))
    seen.push_back(std::to_string(t.depth) + t.uri + ":" + t.local + (t.kind == XmlTag::kEnd ? "/" : ""));
  EXPECT_TRUE(sc.error().ok()) << sc.error().message();
  EXPECT_THAT(seen, ElementsAre("0urn:x:a", "1urn:d:b", "2urn:x:c", "1urn:d:b/", "0urn:x:a/"));

  XmlScanner sc2("<a k='1 &amp; 2'><c xmlns:p=\"urn:p\" p:v=\"&#x41;&#66;\"/></a>");
  ASSERT_TRUE(sc2.Next(&t));
  EXPECT_EQ(*t.Attr("", "k"), "1 & 2");
  ASSERT_TRUE(sc2.Next(&t));
  EXPECT_EQ(*t.Attr("urn:p", "v"), "AB");

  for (const char* bad : {"", "<a>", "<a></b>", "<a/><b/>", "<!DOCTYPE a><a/>", "<a k=1/>", "<a k='&bogus;'/>",
                          "<a k='x", "<a><!-- open", "</a>", "<a k='&#x110000;'/>"}) {
    XmlScanner s(bad);
    while (s.Next(&t)) {
    }
    EXPECT_FALSE(s.error().ok()) << bad;
  }
}

TEST(Xml, AnsiTextsBecomeUtf8) {
  EXPECT_EQ(AnsiToUtf8("K\xE4se \x80 \x93x\x94 \x81"), "K\xC3\xA4se \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC2\x81");
  EXPECT_EQ(XmlEscape("a<b>&\"c\""), "a&lt;b&gt;&amp;&quot;c&quot;");
}

TEST(Wmf, SizesFromTheHeader) {
  WmfSize s;
  ASSERT_TRUE(ReadWmfSize(Wmf(1440, 720, 1440), &s).ok());
  EXPECT_EQ(s.cx, kEmuPerInch);
  EXPECT_EQ(s.cy, kEmuPerInch / 2);
  // Without the placeable header: no size of its own.
  ASSERT_TRUE(ReadWmfSize(Wmf(1440, 720, 1440).substr(22), &s).ok());
  EXPECT_EQ(s.cx, 16 * kEmuPerCm);
  for (std::string bad :
       {std::string("GIF89a"), Wmf(0, 720, 1440), Wmf(1440, 720, 0), Wmf(1440, 720, 1440).substr(0, 30)})
    EXPECT_FALSE(ReadWmfSize(bad, &s).ok());
  WmfSize fit = FitInto({40 * kEmuPerCm, 10 * kEmuPerCm}, kMaxPictureSize);
  EXPECT_EQ(fit.cx, 16 * kEmuPerCm);
  EXPECT_EQ(fit.cy, 4 * kEmuPerCm);
  fit = FitInto({kEmuPerCm, 2 * kEmuPerCm}, kMaxPictureSize);  // never enlarged
  EXPECT_EQ(fit.cx, kEmuPerCm);
}

struct SubstituteFixture : ::testing::Test, testing::ModelFixture {
  SubstituteFixture() {
    fs.MakeDirs("C:\\pics");
    fs.MakeDirs("C:\\docs");
    Add(42, 14, 1, "Order_Entry", 1, "OE");
    Add(43, 18, 1, "Sales");
    fs.Write("C:\\pics\\000042.wmf", Wmf(2880, 1440, 1440));
    fs.Write("C:\\pics\\000043.wmf", Wmf(14400, 1440, 1440));  // 10 inches wide: shrunk to the page
  }
  class Ui : public WordExportUi {
    void ShowStatus(const std::string&, int) override {}
    void BeginWait() override {}
    void EndWait() override {}
  };
  Status Export(const std::string& save_as, bool existing = false, const std::string& path = "") {
    SubstituteWord word(fs, save_as);
    WordExportRequest req;
    req.existing = existing;
    req.document_path = path;
    req.picture_folder = "C:\\pics";
    Ui ui;
    return RunWordExport(data.ModelData, req, word, ui);
  }
  std::vector<std::string> Files(const std::string& dir) {
    std::vector<DirEntry> entries;
    fs.List(dir, &entries);
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Read(const std::string& path) {
    std::string d;
    fs.Read(path, &d);
    return d;
  }
  MemoryFileSystem fs;
};

TEST_F(SubstituteFixture, NewDocument) {
  Status st = Export("C:\\docs\\new.docx");
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_THAT(Files("C:\\docs"), ElementsAre("new.docx"));  // no temporary file left
  std::string docx = Read("C:\\docs\\new.docx");
  Body b = ReadBody(Part(docx, "word/document.xml"));
  EXPECT_THAT(b.texts, ElementsAre("Model Orders", "Path: C:\\models\\orders", "Business Process ", "Order Entry",
                                   " (OE)", "Organizational Diagram ", "Sales", "Business Process ", "Order Entry",
                                   "Organizational Diagram ", "Sales"));
  EXPECT_THAT(b.anchors, ElementsAre("BP_Order_Entry", "ORG_Sales"));
  EXPECT_EQ(b.bookmarks, b.anchors);
  EXPECT_EQ(b.page_breaks, 2);
  EXPECT_EQ(b.pictures, 2);
  EXPECT_EQ(b.children.back(), "sectPr");
  EXPECT_THAT(Part(docx, "[Content_Types].xml"), HasSubstr("Extension=\"wmf\" ContentType=\"image/x-wmf\""));
  std::string rels = Part(docx, "word/_rels/document.xml.rels");
  for (const std::string& id : b.embeds) EXPECT_THAT(rels, HasSubstr("Id=\"" + id + "\""));
  EXPECT_EQ(Part(docx, "word/media/image1.wmf"), Wmf(2880, 1440, 1440));
  std::string xml = Part(docx, "word/document.xml");
  EXPECT_THAT(xml, HasSubstr("<wp:extent cx=\"1828800\" cy=\"914400\"/>"));  // 2 x 1 inch
  EXPECT_THAT(xml, HasSubstr("<wp:extent cx=\"5760000\" cy=\"576000\"/>"));  // 16 cm wide
}

TEST_F(SubstituteFixture, AppendingKeepsTheEarlierDocument) {
  ASSERT_TRUE(Export("C:\\docs\\doc.docx").ok());
  std::string first = Read("C:\\docs\\doc.docx");
  // A part of another program that the writer knows nothing of.
  ZipArchive z;
  ASSERT_TRUE(ZipArchive::Read(first, &z).ok());
  ASSERT_TRUE(z.Put("customXml/item1.xml", "<data>kept</data>").ok());
  ASSERT_TRUE(z.Write(&first).ok());
  ASSERT_TRUE(fs.Write("C:\\docs\\doc.docx", first).ok());

  Status st = Export("", true, "C:\\docs\\doc.docx");
  ASSERT_TRUE(st.ok()) << st.message();
  EXPECT_THAT(Files("C:\\docs"), ElementsAre("doc.docx"));
  std::string second = Read("C:\\docs\\doc.docx");
  std::string before = Part(first, "word/document.xml"), after = Part(second, "word/document.xml");
  // Everything up to the section properties stays as it was; the new paragraphs follow.
  size_t sect = before.rfind("<w:sectPr>");
  EXPECT_EQ(after.substr(0, sect), before.substr(0, sect));
  EXPECT_EQ(after.substr(after.size() - (before.size() - sect)), before.substr(sect));
  Body b = ReadBody(after);
  EXPECT_EQ(b.page_breaks, 4);
  EXPECT_EQ(b.pictures, 4);
  // The names of the earlier export are taken: the new links go to the new pages.
  EXPECT_THAT(b.bookmarks, ElementsAre("BP_Order_Entry", "ORG_Sales", "BP_Order_Entry_2", "ORG_Sales_2"));
  EXPECT_THAT(b.anchors, ElementsAre("BP_Order_Entry", "ORG_Sales", "BP_Order_Entry_2", "ORG_Sales_2"));
  EXPECT_EQ(Part(second, "customXml/item1.xml"), "<data>kept</data>");
  EXPECT_EQ(std::set<std::string>(b.embeds.begin(), b.embeds.end()).size(), 4u);
  EXPECT_EQ(Part(second, "word/media/image4.wmf"), Wmf(14400, 1440, 1440));

  // Saved elsewhere: the original stays.
  ASSERT_TRUE(Export("C:\\docs\\copy.docx", true, "C:\\docs\\doc.docx").ok());
  EXPECT_EQ(Read("C:\\docs\\doc.docx"), second);
}

// A package around a main part written by another program.
std::string Package(const std::string& main_xml) {
  ZipArchive z;
  z.Put("[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>");
  z.Put("_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"/doc/main.xml\"/></Relationships>");
  z.Put("doc/main.xml", main_xml);
  std::string out;
  z.Write(&out);
  return out;
}

TEST_F(SubstituteFixture, OtherShapesOfExistingDocuments) {
  struct Case {
    const char* what;
    std::string main;
  } cases[] = {
      {"empty body", "<w:document xmlns:w=\"" + std::string(kW) + "\"><w:body/></w:document>"},
      {"default namespace, no section",
       "<?xml version='1.0' encoding='utf-8'?><document xmlns=\"" + std::string(kW) + "\" xmlns:w=\"" +
           std::string(kW) +
           "\"><body><p><r><t>old</t></r></p><bookmarkStart w:id=\"7\" w:name=\"BP_Order_Entry\"/></body></document>"},
      {"other prefix",
       "<ns0:document xmlns:ns0=\"" + std::string(kW) + "\"><ns0:body><ns0:p/><ns0:sectPr/></ns0:body></ns0:document>"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fs.Write("C:\\docs\\x.docx", Package(c.main)).ok());
    Status st = Export("", true, "C:\\docs\\x.docx");
    ASSERT_TRUE(st.ok()) << c.what << ": " << st.message();
    std::string docx = Read("C:\\docs\\x.docx");
    std::string xml = Part(docx, "doc/main.xml");
    Body b = ReadBody(xml);
    EXPECT_EQ(b.pictures, 2) << c.what;
    EXPECT_EQ(b.anchors, std::vector<std::string>(b.bookmarks.end() - 2, b.bookmarks.end())) << c.what;
    EXPECT_THAT(Part(docx, "doc/_rels/main.xml.rels"), HasSubstr("Target=\"media/image1.wmf\"")) << c.what;
    EXPECT_THAT(Part(docx, "doc/media/image2.wmf"), HasSubstr("\xD7\xCD\xC6\x9A")) << c.what;
    EXPECT_THAT(Part(docx, "[Content_Types].xml"), HasSubstr("wmf")) << c.what;
  }
  // The earlier content is there as it was.
  EXPECT_THAT(Part(Read("C:\\docs\\x.docx"), "doc/main.xml"), HasSubstr("<ns0:p/>"));
}

TEST_F(SubstituteFixture, DocumentsThatCannotBeOpenedStayUntouched) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0'), "Word 97-2003"},
      {"rtf", "{\\rtf1 hello}", "RTF"},
      {"text", "just text", "not a .docx"},
      {"workbook", Package("<x:workbook xmlns:x=\"urn:sheet\"/>"), "not a Word document"},
      {"utf-16", Package(std::string("\xFF\xFE<\0a\0", 6)), "UTF-16"},
      {"broken xml", Package("<w:document xmlns:w=\"" + std::string(kW) + "\"><w:body></w:document>"), "damaged"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fs.Write("C:\\docs\\old.docx", c.bytes).ok());
    Status st = Export("", true, "C:\\docs\\old.docx");
    ASSERT_FALSE(st.ok()) << c.what;
    EXPECT_THAT(st.message(), HasSubstr("cannot be opened without it")) << c.what;
    EXPECT_THAT(st.message(), HasSubstr(c.reason)) << c.what;
    EXPECT_EQ(Read("C:\\docs\\old.docx"), c.bytes) << c.what;
    EXPECT_THAT(Files("C:\\docs"), ElementsAre("old.docx")) << c.what;
  }
  EXPECT_FALSE(Export("", true, "C:\\docs\\missing.docx").ok());
  EXPECT_FALSE(Export("", true, "").ok());
}

TEST_F(SubstituteFixture, FailuresLeaveNoDocument) {
  // A missing picture: the export fails and nothing is written.
  ASSERT_TRUE(fs.Remove("C:\\pics\\000043.wmf").ok());
  Status st = Export("C:\\docs\\new.docx");
  EXPECT_FALSE(st.ok());
  EXPECT_THAT(st.message(), HasSubstr("000043.wmf"));
  EXPECT_TRUE(Files("C:\\docs").empty());
  // A picture that is no metafile.
  ASSERT_TRUE(fs.Write("C:\\pics\\000043.wmf", "GIF89a").ok());
  st = Export("C:\\docs\\new.docx");
  EXPECT_THAT(st.message(), HasSubstr("cannot be inserted"));
  EXPECT_TRUE(Files("C:\\docs").empty());

  // A document that cannot be replaced keeps its bytes, and no temporary file stays.
  ASSERT_TRUE(fs.Write("C:\\pics\\000043.wmf", Wmf(100, 100, 1440)).ok());
  ASSERT_TRUE(Export("C:\\docs\\ro.docx").ok());
  std::string before = Read("C:\\docs\\ro.docx");
  fs.read_only.push_back("C:\\docs\\ro.docx");
  st = Export("", true, "C:\\docs\\ro.docx");
  EXPECT_FALSE(st.ok());
  EXPECT_THAT(st.message(), HasSubstr("Cannot save the document"));
  EXPECT_EQ(Read("C:\\docs\\ro.docx"), before);
  EXPECT_THAT(Files("C:\\docs"), ElementsAre("ro.docx"));
}

TEST(Substitute, UsesOutsideTheEndOfTheDocumentAreRefused) {
  MemoryFileSystem fs;
  SubstituteWord word(fs, "C:\\x.docx");
  std::unique_ptr<WordApplication> app;
  WordSession session;
  ASSERT_TRUE(word.Connect(&app, &session).ok());
  EXPECT_EQ(session, WordSession::kSubstitute);
  std::unique_ptr<WordDocument> doc;
  ASSERT_TRUE(app->AddDocument(&doc).ok());
  std::unique_ptr<WordRange> whole, a, b;
  ASSERT_TRUE(doc->Range(&whole).ok());
  EXPECT_FALSE(whole->SetText("replaces everything").ok());
  ASSERT_TRUE(doc->Range(&a).ok());
  ASSERT_TRUE(a->Collapse(kCollapseEnd).ok());
  ASSERT_TRUE(a->SetText("one").ok());
  EXPECT_FALSE(a->SetText("in place of one").ok());
  ASSERT_TRUE(doc->Range(&b).ok());
  ASSERT_TRUE(b->Collapse(kCollapseEnd).ok());
  ASSERT_TRUE(b->SetText("two").ok());
  EXPECT_FALSE(a->SetFontBold(true).ok());        // a is no longer at the end
  EXPECT_FALSE(b->InsertBreak(kPageBreak).ok());  // in place of "two"
  EXPECT_FALSE(b->Collapse(1).ok());
  ASSERT_TRUE(b->Collapse(kCollapseEnd).ok());
  EXPECT_FALSE(b->InsertBreak(6).ok());
  EXPECT_FALSE(b->AddBookmark("9lives").ok());
  // A hyperlink on an empty range shows its address.
  ASSERT_TRUE(b->AddHyperlink("Target").ok());
  ASSERT_TRUE(app->Complete().ok());
  std::string docx;
  ASSERT_TRUE(fs.Read("C:\\x.docx", &docx).ok());
  Body body = ReadBody(Part(docx, "word/document.xml"));
  EXPECT_THAT(body.texts, ElementsAre("one", "two", "Target"));
  EXPECT_THAT(body.anchors, ElementsAre("Target"));
}

}  // namespace
}  // namespace talvo::word
