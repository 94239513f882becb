// The .docx writer: its zip container, XML scanner and metafile sizes, and the substitute for
// Word writing new documents and appending to existing ones.
#include "dodozed/word/docx.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/bytes.h"
#include "common/filesystem.h"
#include "common/text.h"
#include "dodozed/word/recorder.h"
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

// What the main part holds, read back with the scanner. The table of contents (the paragraphs
// of its field) and its hidden bookmarks ("_Toc...") are kept apart.
struct Body {
  std::vector<std::string> children;  // local names of the body's children
  std::vector<std::string> texts;     // w:t contents in order
  std::vector<std::string> bookmarks, anchors;
  int page_breaks = 0, pictures = 0;
  std::vector<std::string> embeds;
  std::vector<std::string> headings;  // "STYLE:text" of each styled paragraph
  std::vector<std::string> contents;  // the entries of the table of contents
  std::vector<std::string> contents_anchors, contents_marks;
  std::vector<std::string> descriptions;  // of the pictures
};

Body ReadBody(const std::string& xml) {
  Body b;
  XmlScanner sc(xml);
  XmlTag t;
  size_t text_from = std::string::npos;
  std::string style, text;
  bool in_contents = false, contents_paragraph = false, contents_end = false;
  while (sc.Next(&t)) {
    if (t.uri == kW && t.depth == 2 && t.kind != XmlTag::kEnd) b.children.push_back(t.local);
    if (t.uri == kW && t.local == "p" && t.kind == XmlTag::kStart) {
      style = text = "";
      contents_paragraph = in_contents;
    }
    if (t.uri == kW && t.local == "p" && t.kind == XmlTag::kEnd) {
      if (contents_paragraph && !text.empty()) b.contents.push_back(text);
      if (!contents_paragraph && !style.empty()) b.headings.push_back(style + ":" + text);
      if (contents_end) in_contents = contents_end = false;
    }
    if (t.uri == kW && (t.local == "t" || t.local == "instrText") && t.kind == XmlTag::kStart) text_from = t.end;
    if (t.uri == kW && t.local == "instrText" && t.kind == XmlTag::kEnd &&
        xml.substr(text_from, t.begin - text_from).find(" TOC ") == 0)
      in_contents = contents_paragraph = true;
    if (t.uri == kW && t.local == "fldChar" && in_contents && *t.Attr(kW, "fldCharType") == "end") contents_end = true;
    if (t.uri == kW && t.local == "t" && t.kind == XmlTag::kEnd) {
      std::string piece = xml.substr(text_from, t.begin - text_from);
      text += piece;
      if (!contents_paragraph) b.texts.push_back(piece);
    }
    if (t.kind == XmlTag::kEnd) continue;
    auto attr = [&t](const char* uri, const char* local) {
      const std::string* v = t.Attr(uri, local);
      return v ? *v : std::string("<none>");
    };
    if (t.uri == kW && t.local == "pStyle") style = attr(kW, "val");
    if (t.uri == kW && t.local == "bookmarkStart") {
      std::string name = attr(kW, "name");
      (name.rfind("_Toc", 0) == 0 ? b.contents_marks : b.bookmarks).push_back(name);
    }
    if (t.uri == kW && t.local == "hyperlink") {
      std::string anchor = attr(kW, "anchor");
      (anchor.rfind("_Toc", 0) == 0 ? b.contents_anchors : b.anchors).push_back(anchor);
    }
    if (t.uri == kW && t.local == "br" && t.Attr(kW, "type") && *t.Attr(kW, "type") == "page") ++b.page_breaks;
    if (t.local == "inline") ++b.pictures;
    if (t.local == "docPr") b.descriptions.push_back(attr("", "descr"));
    if (t.local == "blip")
      b.embeds.push_back(attr("http://schemas.openxmlformats.org/officeDocument/2006/relationships", "embed"));
  }
  EXPECT_TRUE(sc.error().ok()) << sc.error().message();
  return b;
}

// The central directory's CRC of a part set to another value.
std::string WithCrc(std::string zip, const std::string& name, uint32_t crc) {
  size_t at = zip.rfind(std::string("\x50\x4B\x01\x02", 4));
  while (at != std::string::npos && zip.compare(at + 46, name.size(), name) != 0)
    at = at ? zip.rfind(std::string("\x50\x4B\x01\x02", 4), at - 1) : std::string::npos;
  EXPECT_NE(at, std::string::npos) << name;
  for (int i = 0; i < 4 && at != std::string::npos; ++i)
    zip[at + 16 + static_cast<size_t>(i)] = static_cast<char>(crc >> (8 * i));
  return zip;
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
      {"size too large", 25, true, 0x7F, false}, {"crc", 16, true, 0x55, false},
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

// Entries that share bytes (a small file that unpacks to a huge one), and sizes past what is
// read: refused before anything is unpacked.
TEST(Zip, EntriesMustNotShareBytesNorUnpackToTooMuch) {
  ZipArchive z;
  ASSERT_TRUE(z.Put("a.xml", std::string(1000, 'a')).ok());
  ASSERT_TRUE(z.Put("b.xml", std::string(1000, 'b')).ok());
  std::string good;
  ASSERT_TRUE(z.Write(&good).ok());
  ByteView v(good.data(), good.size());
  size_t cd = v.U32(good.size() - 22 + 16);
  size_t second = cd + 46 + 5;  // the directory entry of b.xml
  struct Case {
    const char* what;
    size_t at;  // a field of b.xml's directory entry
    uint32_t value;
    const char* reason;
  } cases[] = {
      {"b's data are a's", second + 42, 0, "overlap"},
      {"b begins inside a", second + 42, 10, "entry"},
      {"b's size past 1 GB", second + 24, 0x7FFFFFFFu, "more than 1 GB"},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    for (int i = 0; i < 4; ++i) bad[c.at + static_cast<size_t>(i)] = static_cast<char>(c.value >> (8 * i));
    ZipArchive r;
    Status st = ZipArchive::Read(bad, &r);
    ASSERT_FALSE(st.ok()) << c.what;
    EXPECT_THAT(st.message(), HasSubstr(c.reason)) << c.what;
  }
  // Unpacking in pieces gives the whole, checked against its CRC.
  ZipArchive r;
  ASSERT_TRUE(ZipArchive::Read(good, &r).ok());
  std::string whole;
  ASSERT_TRUE(ZipArchive::Unpack(*r.Find("b.xml"), [&](std::string_view piece) {
                whole.append(piece);
                return Status::Ok();
              }).ok());
  EXPECT_EQ(whole, std::string(1000, 'b'));
  EXPECT_TRUE(ZipArchive::Verify(*r.Find("a.xml")).ok());
  ASSERT_TRUE(ZipArchive::Read(WithCrc(good, "a.xml", 1), &r).ok());
  EXPECT_THAT(ZipArchive::Verify(*r.Find("a.xml")).message(), HasSubstr("checksum of a.xml"));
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

  // Elements with more attributes than the scanner takes, and more namespace declarations in
  // scope than it keeps (each element within the bound, with prefixes of its own).
  auto declaring = [](size_t elements, size_t each) {
    std::string text;
    for (size_t e = 0; e < elements; ++e) {
      text += "<a";
      for (size_t i = 0; i < each; ++i) text += " xmlns:p" + std::to_string(e) + "_" + std::to_string(i) + "='u'";
      text += ">";
    }
    for (size_t e = 0; e < elements; ++e) text += "</a>";
    return text;
  };
  std::string many_attributes = "<a";
  for (size_t i = 0; i <= XmlScanner::kMaxAttributes; ++i) many_attributes += " k" + std::to_string(i) + "=''";
  many_attributes += "/>";
  for (const std::string& bad :
       {std::string(), std::string("<a>"), std::string("<a></b>"), std::string("<a/><b/>"),
        std::string("<!DOCTYPE a><a/>"), std::string("<a k=1/>"), std::string("<a k='&bogus;'/>"),
        std::string("<a k='x"), std::string("<a><!-- open"), std::string("</a>"), std::string("<a k='&#x110000;'/>"),
        many_attributes, declaring(XmlScanner::kMaxDeclarations / 1000 + 1, 1000)}) {
    XmlScanner s(bad);
    while (s.Next(&t)) {
    }
    EXPECT_FALSE(s.error().ok()) << bad.substr(0, 40);
  }
  // Within the bounds: read.
  const std::string in_bounds = declaring(XmlScanner::kMaxDeclarations / 1000, 1000);
  XmlScanner fits(in_bounds);
  while (fits.Next(&t)) {
  }
  EXPECT_TRUE(fits.error().ok()) << fits.error().message();
}

// Nesting is bounded, and a text handed over in pieces gives what it gives whole: here in
// pieces of every size from 1 byte.
TEST(Xml, DepthIsBoundedAndPiecesReadAsTheWhole) {
  for (size_t levels : {XmlScanner::kMaxDepth, XmlScanner::kMaxDepth + 1}) {
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += "<p xmlns:n" + std::to_string(i) + "=\"urn:x\">";
    for (size_t i = 0; i < levels; ++i) text += "</p>";
    XmlScanner sc(text);
    XmlTag t;
    size_t tags = 0;
    while (sc.Next(&t)) ++tags;
    EXPECT_EQ(sc.too_deep(), levels > XmlScanner::kMaxDepth) << levels;
    if (levels <= XmlScanner::kMaxDepth) {
      EXPECT_EQ(tags, 2 * levels);
    }
  }
  const std::string text =
      "<?xml version='1.0'?><!-- a > b --><x:a xmlns:x=\"urn:x\" k='1 > 2'><![CDATA[<no/>]]><b xmlns=\"urn:d\">"
      "<x:c x:v=\"&#x41;\"/></b><?pi x?></x:a>";
  auto tags_of = [](XmlScanner& sc, std::vector<std::string>* seen) {
    XmlTag t;
    while (sc.Next(&t)) {
      std::string attrs;
      for (const XmlAttr& a : t.attrs) attrs += " " + a.local + "=" + a.value;
      seen->push_back(std::to_string(t.depth) + t.uri + ":" + t.local + attrs + "@" + std::to_string(t.begin));
    }
  };
  XmlScanner whole(text);
  std::vector<std::string> expected;
  tags_of(whole, &expected);
  ASSERT_TRUE(whole.error().ok()) << whole.error().message();
  ASSERT_EQ(expected.size(), 5u);
  for (size_t piece = 1; piece <= text.size(); ++piece) {
    XmlScanner sc;
    std::vector<std::string> seen;
    for (size_t end = piece;; end += piece) {
      sc.More(std::string_view(text).substr(0, std::min(end, text.size())), end >= text.size());
      tags_of(sc, &seen);
      if (end >= text.size()) break;
      ASSERT_TRUE(sc.waiting()) << piece;
    }
    EXPECT_TRUE(sc.error().ok()) << piece << ": " << sc.error().message();
    EXPECT_EQ(seen, expected) << piece;
  }
}

TEST(Xml, AnsiTextsBecomeUtf8) {
  // The five bytes code page 1252 leaves undefined have no character: they go.
  EXPECT_EQ(AnsiToUtf8("K\xE4se \x80 \x93x\x94 \x81\x8D\x8F\x90\x9D."),
            "K\xC3\xA4se \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D .");
  EXPECT_EQ(XmlEscape("a<b>&\"c\"\x01\x1F\t\n"), "a&lt;b&gt;&amp;&quot;c&quot;\t\n");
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
  const WmfSize box{16 * kEmuPerCm, 20 * kEmuPerCm};
  WmfSize fit = FitInto({40 * kEmuPerCm, 10 * kEmuPerCm}, box);
  EXPECT_EQ(fit.cx, 16 * kEmuPerCm);
  EXPECT_EQ(fit.cy, 4 * kEmuPerCm);
  fit = FitInto({kEmuPerCm, 2 * kEmuPerCm}, box);  // never enlarged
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
  // For navigation: the headings in their styles, a table of contents that lists them with
  // links to them (and that Word brings up to date on opening), page numbers in the footer,
  // the title, the pictures described.
  EXPECT_THAT(b.headings, ElementsAre("Heading1:Model Orders", "Heading2:Business Process Order Entry",
                                      "Heading2:Organizational Diagram Sales"));
  EXPECT_THAT(b.contents, ElementsAre("Model Orders", "Business Process Order Entry", "Organizational Diagram Sales"));
  EXPECT_EQ(b.contents_anchors, b.contents_marks);
  EXPECT_EQ(b.contents_anchors.size(), 3u);
  EXPECT_THAT(b.descriptions, ElementsAre("Business Process Order Entry", "Organizational Diagram Sales"));
  EXPECT_THAT(Part(docx, "word/settings.xml"), HasSubstr("<w:updateFields w:val=\"true\"/>"));
  std::string styles = Part(docx, "word/styles.xml");
  for (const char* name : {"heading 1", "heading 2", "toc 1", "toc 2"})
    EXPECT_THAT(styles, HasSubstr(std::string("<w:name w:val=\"") + name + "\"/>"));
  EXPECT_THAT(Part(docx, "word/footer1.xml"), HasSubstr("PAGE"));
  EXPECT_THAT(Part(docx, "docProps/core.xml"),
              HasSubstr("<dc:title>Model Orders</dc:title><dc:creator>TALVO Model Exporter</dc:creator>"));
  EXPECT_THAT(Part(docx, "[Content_Types].xml"), HasSubstr("Extension=\"wmf\" ContentType=\"image/x-wmf\""));
  std::string rels = Part(docx, "word/_rels/document.xml.rels");
  for (const std::string& id : b.embeds) EXPECT_THAT(rels, HasSubstr("Id=\"" + id + "\""));
  EXPECT_EQ(Part(docx, "word/media/image1.wmf"), Wmf(2880, 1440, 1440));
  std::string xml = Part(docx, "word/document.xml");
  EXPECT_THAT(xml, HasSubstr("<wp:extent cx=\"1828800\" cy=\"914400\"/>"));  // 2 x 1 inch
  EXPECT_THAT(xml, HasSubstr("<wp:extent cx=\"5760720\" cy=\"576072\"/>"));  // the text's width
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
  // The second table of contents has hidden bookmarks of its own; the styles and the setting it
  // needs were there already.
  std::set<std::string> marks(b.contents_marks.begin(), b.contents_marks.end());
  EXPECT_EQ(marks.size(), 6u);
  EXPECT_EQ(Part(second, "word/styles.xml"), Part(first, "word/styles.xml"));
  EXPECT_EQ(Part(second, "word/settings.xml"), Part(first, "word/settings.xml"));

  // Saved elsewhere: the original stays.
  ASSERT_TRUE(Export("C:\\docs\\copy.docx", true, "C:\\docs\\doc.docx").ok());
  EXPECT_EQ(Read("C:\\docs\\doc.docx"), second);
}

// What a package made by another program holds besides its main part.
struct Shape {
  std::string main = "doc/main.xml";
  std::string target = "/doc/main.xml";  // as the package's relationship names it
  std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
  std::vector<std::pair<std::string, std::string>> more;  // further parts: name, text
};

Shape MainAt(std::string main, std::string target) {
  Shape s;
  s.main = std::move(main);
  s.target = std::move(target);
  return s;
}
Shape OfType(std::string type) {
  Shape s;
  s.type = std::move(type);
  return s;
}
Shape With(std::string name, std::string text) {
  Shape s;
  s.more.emplace_back(std::move(name), std::move(text));
  return s;
}

const char kRelsStart[] = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";

// A package around a main part written by another program.
std::string Package(const std::string& main_xml, const Shape& shape = Shape()) {
  ZipArchive z;
  z.Put("[Content_Types].xml",
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>");
  z.Put("_rels/.rels",
        std::string(kRelsStart) + "<Relationship Id=\"r\" Type=\"" + shape.type + "\" Target=\"" + shape.target +
            "\"/></Relationships>");
  z.Put(shape.main, main_xml);
  for (const auto& [name, text] : shape.more) z.Put(name, text);
  std::string out;
  z.Write(&out);
  return out;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string MainWith(const std::string& body) {
  return "<w:document xmlns:w=\"" + std::string(kW) + "\"><w:body>" + body + "</w:body></w:document>";
}

TEST_F(SubstituteFixture, OtherShapesOfExistingDocuments) {
  struct Case {
    const char* what;
    std::string main;
    Shape shape = Shape();
  } cases[] = {
      {"empty body", "<w:document xmlns:w=\"" + std::string(kW) + "\"><w:body/></w:document>"},
      // Targets as valid packages may write them.
      {"target with ./", MainWith("<w:p/>"), MainAt("doc/main.xml", "./doc/main.xml")},
      {"escaped target", MainWith("<w:p/>"), MainAt("doc/main part.xml", "doc/main%20part.xml")},
      {"default namespace, no section",
       "<?xml version='1.0' encoding='utf-8'?><document xmlns=\"" + std::string(kW) + "\" xmlns:w=\"" +
           std::string(kW) +
           "\"><body><p><r><t>old</t></r></p><bookmarkStart w:id=\"7\" w:name=\"BP_Order_Entry\"/></body></document>"},
      {"other prefix",
       "<ns0:document xmlns:ns0=\"" + std::string(kW) + "\"><ns0:body><ns0:p/><ns0:sectPr/></ns0:body></ns0:document>"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fs.Write("C:\\docs\\x.docx", Package(c.main, c.shape)).ok());
    Status st = Export("", true, "C:\\docs\\x.docx");
    ASSERT_TRUE(st.ok()) << c.what << ": " << st.message();
    std::string docx = Read("C:\\docs\\x.docx");
    std::string xml = Part(docx, c.shape.main);
    Body b = ReadBody(xml);
    EXPECT_EQ(b.pictures, 2) << c.what;
    EXPECT_EQ(b.anchors, std::vector<std::string>(b.bookmarks.end() - 2, b.bookmarks.end())) << c.what;
    std::string rels = Part(docx, "doc/_rels/" + c.shape.main.substr(4) + ".rels");
    EXPECT_THAT(rels, HasSubstr("Target=\"media/image1.wmf\"")) << c.what;
    EXPECT_THAT(Part(docx, "doc/media/image2.wmf"), HasSubstr("\xD7\xCD\xC6\x9A")) << c.what;
    EXPECT_THAT(Part(docx, "[Content_Types].xml"), HasSubstr("wmf")) << c.what;
    // Without styles and settings of its own, the document gets them for its headings and
    // its table of contents.
    EXPECT_EQ(b.headings.size(), 3u) << c.what;
    EXPECT_THAT(Part(docx, "doc/styles.xml"), HasSubstr("<w:name w:val=\"heading 2\"/>")) << c.what;
    EXPECT_THAT(Part(docx, "doc/settings.xml"), HasSubstr("updateFields")) << c.what;
    EXPECT_THAT(rels, HasSubstr("Target=\"styles.xml\"")) << c.what;
    EXPECT_THAT(Part(docx, "[Content_Types].xml"), HasSubstr("PartName=\"/doc/settings.xml\"")) << c.what;
  }
  // The earlier content is there as it was.
  EXPECT_THAT(Part(Read("C:\\docs\\x.docx"), "doc/main.xml"), HasSubstr("<ns0:p/>"));
}

// Headings and contents entries take the document's own styles of Word's names; missing ones
// are added under ids not in use. The update of fields goes where the settings' order wants it.
TEST_F(SubstituteFixture, StylesAndSettingsOfExistingDocuments) {
  const std::string w = kW;
  const std::string rels = std::string(kRelsStart) +
                           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                           "relationships/styles\" Target=\"styles.xml\"/><Relationship Id=\"rId2\" "
                           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" "
                           "Target=\"settings.xml\"/></Relationships>";
  auto style = [&w](const char* type, const char* id, const char* name) {
    return std::string("<w:style w:type=\"") + type + "\" w:styleId=\"" + id + "\"><w:name w:val=\"" + name +
           "\"/></w:style>";
  };
  struct Case {
    const char* what;
    std::string styles, settings;
    std::vector<std::string> headings;  // styles of the appended headings
    std::string settings_after;         // what the settings hold then
  } cases[] = {
      {"localised heading, the id Heading2 taken by a character style",
       "<w:styles xmlns:w=\"" + w + "\">" + style("paragraph", "Standard", "Normal") +
           style("paragraph", "berschrift1", "heading 1") + style("character", "Heading2", "Heading 2 Char") +
           "</w:styles>",
       "<w:settings xmlns:w=\"" + w + "\"><w:zoom w:percent=\"100\"/><w:compat/><w:rsids/></w:settings>",
       {"berschrift1", "Heading2_2", "Heading2_2"},
       "<w:zoom w:percent=\"100\"/><w:updateFields w:val=\"true\"/><w:compat/>"},
      {"all there, fields updated already",
       "<w:styles xmlns:w=\"" + w + "\">" + style("paragraph", "H1", "Heading 1") +
           style("paragraph", "H2", "heading 2") + style("paragraph", "T1", "toc 1") +
           style("paragraph", "T2", "toc 2") + "</w:styles>",
       "<w:settings xmlns:w=\"" + w + "\"><w:updateFields w:val=\"true\"/></w:settings>",
       {"H1", "H2", "H2"},
       "<w:settings xmlns:w=\"" + w + "\"><w:updateFields w:val=\"true\"/></w:settings>"},
      {"other prefix, extensions at the end",
       "<s:styles xmlns:s=\"" + w + "\"/>",
       "<s:settings xmlns:s=\"" + w + "\" xmlns:x=\"urn:ext\"><s:zoom/><x:docId/></s:settings>",
       {"Heading1", "Heading2", "Heading2"},
       "<s:zoom/><w:updateFields xmlns:w=\"" + w + "\" w:val=\"true\"/><x:docId/>"},
  };
  for (const Case& c : cases) {
    Shape shape;
    shape.more = {{"doc/_rels/main.xml.rels", rels}, {"doc/styles.xml", c.styles}, {"doc/settings.xml", c.settings}};
    std::string before = Package(MainWith("<w:p/>"), shape);
    ASSERT_TRUE(fs.Write("C:\\docs\\x.docx", before).ok());
    Status st = Export("", true, "C:\\docs\\x.docx");
    ASSERT_TRUE(st.ok()) << c.what << ": " << st.message();
    std::string docx = Read("C:\\docs\\x.docx");
    Body b = ReadBody(Part(docx, "doc/main.xml"));
    std::vector<std::string> styles;
    for (const std::string& h : b.headings) styles.push_back(h.substr(0, h.find(':')));
    EXPECT_EQ(styles, c.headings) << c.what;
    std::string after = Part(docx, "doc/styles.xml");
    for (const std::string& id : c.headings) EXPECT_THAT(after, HasSubstr("w:styleId=\"" + id + "\"")) << c.what;
    EXPECT_THAT(Part(docx, "doc/settings.xml"), HasSubstr(c.settings_after)) << c.what;
    EXPECT_EQ(Part(docx, "doc/_rels/main.xml.rels").find("styles.xml\"/><Relationship Id=\"rId3\""),
              std::string::npos);  // no second styles part
  }
}

// Pictures are shrunk to the text area of the document's last section: its page, margins and
// columns.
TEST_F(SubstituteFixture, PicturesFitTheSectionOfTheDocument) {
  struct Case {
    const char* what;
    std::string section;  // the body's last child
    int64_t cx, cy;       // the 10 x 1 inch picture as placed
  } cases[] = {
      {"Letter, margins of an inch", "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" "
       "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>", 5943600, 594360},
      {"A4 across", "<w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/><w:pgMar w:top=\"1417\" "
       "w:right=\"1417\" w:bottom=\"1417\" w:left=\"1417\" w:gutter=\"0\"/></w:sectPr>", 8892540, 889254},
      {"two columns", "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1417\" w:right=\"1417\" "
       "w:bottom=\"1134\" w:left=\"1417\"/><w:cols w:num=\"2\" w:space=\"720\"/></w:sectPr>", 2651760, 265176},
      {"no section: a page that fits A4 and Letter", "<w:p/>", 5731510, 573151},
      {"margins wider than the page: 1 cm", "<w:sectPr><w:pgSz w:w=\"2000\" w:h=\"2000\"/></w:sectPr>", 360045, 36004},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(fs.Write("C:\\docs\\x.docx", Package(MainWith(c.section))).ok());
    Status st = Export("", true, "C:\\docs\\x.docx");
    ASSERT_TRUE(st.ok()) << c.what << ": " << st.message();
    EXPECT_THAT(Part(Read("C:\\docs\\x.docx"), "doc/main.xml"),
                HasSubstr("<wp:extent cx=\"" + std::to_string(c.cx) + "\" cy=\"" + std::to_string(c.cy) + "\"/>"))
        << c.what;
  }
  // A tall picture takes the text's height less the room of the heading above it (A4 of a
  // new document: 25.2 cm of text).
  DocxDocument doc;
  uint32_t index = 0;
  ASSERT_TRUE(doc.AddPicture(Wmf(1440, 43200, 1440), "tall.wmf", &index).ok());
  EXPECT_EQ(doc.pictures()[index].size.cy, doc.MaxPictureSize().cy);
  EXPECT_EQ(doc.MaxPictureSize().cy, (14287 - 1200) * 240 / 259 * 635);
}

// Ids past the largest signed 32-bit number go on unsigned; when none is left, the export
// stops with its reason and the document stays as it was.
TEST_F(SubstituteFixture, IdsPastTheSignedRange) {
  const std::string pic =
      "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "wordprocessingDrawing\"><wp:docPr id=\"%ID%\" name=\"P\"/></wp:inline></w:drawing></w:r></w:p>";
  const std::string mark = "<w:bookmarkStart w:id=\"%ID%\" w:name=\"Old\"/><w:bookmarkEnd w:id=\"%ID%\"/>";
  struct Case {
    std::string body;
    const char* id;
    const char* next;  // the first id given out, or the error
  } cases[] = {
      {mark, "2147483647", "w:id=\"2147483648\""},
      {pic, "2147483647", "<wp:docPr id=\"2147483648\""},
      {mark, "-5", "w:id=\"1\""},  // not an id of ours to follow
      {mark, "4294967295", "no free bookmark id"},
      {pic, "4294967295", "no free picture id"},
  };
  for (const Case& c : cases) {
    std::string before = Package(MainWith(ReplaceAll(c.body, "%ID%", c.id)));
    ASSERT_TRUE(fs.Write("C:\\docs\\x.docx", before).ok());
    Status st = Export("", true, "C:\\docs\\x.docx");
    if (std::string(c.next).find('=') == std::string::npos) {
      ASSERT_FALSE(st.ok()) << c.id;
      EXPECT_THAT(st.message(), HasSubstr(c.next));
      EXPECT_EQ(Read("C:\\docs\\x.docx"), before);
      continue;
    }
    ASSERT_TRUE(st.ok()) << c.id << ": " << st.message();
    EXPECT_THAT(Part(Read("C:\\docs\\x.docx"), "doc/main.xml"), HasSubstr(c.next)) << c.id;
  }
}

// A name that shows nothing links by the diagram's number after its type; bytes code page 1252
// leaves undefined are left out of every text. Word is told the names as they are.
TEST_F(SubstituteFixture, NamesThatShowNothing) {
  data.ModelData.Clear();
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"", "1"}, {"\x81\x8D\x8F", "2"}, {" \t", "3"}, {"\xC4\xD6\xDC", "\xC3\x84\xC3\x96\xC3\x9C"}, {"A\x90", "A"},
  };
  int32_t isn = 50;
  for (const Case& c : cases) {
    Add(isn, 14, 1, c.name);
    fs.Write("C:\\pics\\0000" + std::to_string(isn) + ".wmf", Wmf(1440, 1440, 1440));
    ++isn;
  }
  Status st = Export("C:\\docs\\names.docx");
  ASSERT_TRUE(st.ok()) << st.message();
  Body b = ReadBody(Part(Read("C:\\docs\\names.docx"), "word/document.xml"));
  std::vector<std::string> links, headings, descriptions;
  for (const Case& c : cases) {
    links.push_back(c.shown);
    headings.push_back(std::string("Heading2:Business Process ") + c.shown);
    descriptions.push_back(std::string("Business Process ") + c.shown);
  }
  // The link texts: each list entry's second text.
  std::vector<std::string> shown;
  for (size_t i = 0; i < b.texts.size(); ++i) {
    if (b.texts[i] == "Business Process " && shown.size() < links.size()) shown.push_back(b.texts[i + 1]);
  }
  EXPECT_EQ(shown, links);
  EXPECT_EQ(std::vector<std::string>(b.headings.begin() + 1, b.headings.end()), headings);
  EXPECT_EQ(b.descriptions, descriptions);
  EXPECT_THAT(b.anchors, ElementsAre("BP_", "BP__2", "BP__3", "BP__4", "BP_A"));

  testing::ModelFixture plain;
  plain.Add(1, 14, 1, "\x81");
  RecordingWord word;
  WordExportRequest req;
  Ui ui;
  ASSERT_TRUE(RunWordExport(plain.data.ModelData, req, word, ui).ok());
  EXPECT_EQ(std::count(word.lines().begin(), word.lines().end(), "Text=\x81"), 2);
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
      {"strict",
       Package(MainWith("<w:p/>"), OfType("http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument")),
       "Strict Open XML is not supported"},
      {"strict namespace",
       Package("<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><w:body/></w:document>"),
       "Strict Open XML is not supported"},
      {"nested too deep", Package(MainWith(Repeat("<w:p>", 1100))), "nests its elements more than 1024 levels deep"},
      {"body of another namespace",
       Package("<w:document xmlns:w=\"" + std::string(kW) + "\"><w:body xmlns:w=\"urn:other\"><w:p/></w:body></w:document>"),
       "no document body"},
      {"styles in the content types",
       Package(MainWith("<w:p/>"),
               With("doc/_rels/main.xml.rels",
                    std::string(kRelsStart) + "<Relationship Id=\"s\" Type=\"" +
                        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" +
                        "\" Target=\"../[Content_Types].xml\"/></Relationships>")),
       "[Content_Types].xml as the styles part"},
      {"damaged part",
       WithCrc(Package(MainWith("<w:p/>"), With("doc/other.xml", "<other/>")), "doc/other.xml", 0x12345678),
       "checksum of doc/other.xml"},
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
