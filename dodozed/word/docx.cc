/*
 * Builds new Word .docx packages and extends existing ones by adding paragraphs at the end of the
 * document body. The default constructor assembles a complete package in memory, and Open reads an
 * existing one: it finds the main part through the package relationships, then records where new
 * content goes, which ids, bookmark names and styles are in use, and the text area of the final
 * section. MarkHeading, AddLink and AddPicture prepare what the paragraphs refer to. Save copies
 * the archive and adds image parts, any missing heading or contents styles, an updateFields
 * setting, new relationships and content types, then packs the main part with the paragraphs
 * spliced in at the recorded offset. Existing XML parts change only by text insertions at
 * positions an XmlScanner reports, so the rest of each part keeps its bytes.
 */
#include "dodozed/word/docx.h"

#include <algorithm>
#include <cstdlib>

#include "common/text.h"
#include "dodozed/word/xml.h"

namespace talvo::word {

namespace {

// Namespace URIs are compared against the uri the scanner resolves for each tag, so the prefixes a
// document chooses do not matter.
const char kNsW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char kNsR[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kNsWp[] = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char kNsA[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char kNsPic[] = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const char kNsRels[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kNsTypes[] = "http://schemas.openxmlformats.org/package/2006/content-types";
// Used only to recognise a Strict main part and refuse it.
const char kNsStrictW[] = "http://purl.oclc.org/ooxml/wordprocessingml/main";
// The transitional type is followed to the main part; the Strict type only turns a missing main
// part into the Strict error.
const char kRelOfficeDocument[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char kRelStrictOfficeDocument[] = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
// Types Save writes into new relationships; the styles and settings types are also what Open
// compares to find those parts.
const char kRelImage[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char kRelStyles[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char kRelSettings[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
const char kRelFooter[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
const char kRelCore[] = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
// Content types for the Override entries Save adds when it has to make a styles or settings part.
const char kTypeStyles[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
const char kTypeSettings[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml";
// IsPackagePart also matches the content types part name without regard to case.
const char kTypesPart[] = "[Content_Types].xml";
const char kCorePart[] = "docProps/core.xml";
// Put at the start of every part this file writes from scratch; it ends in CR LF.
const char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
// Returned as is, both when the package relationships name only a Strict main part and when the
// main part's root is in the Strict namespace.
const char kStrict[] = "Strict Open XML is not supported";

// The prefixes the appended paragraphs use, with their namespaces.
const std::pair<const char*, const char*> kOurPrefixes[] = {
    {"w", kNsW}, {"r", kNsR}, {"wp", kNsWp}, {"a", kNsA}, {"pic", kNsPic}};

// The built-in styles the appended content uses: heading levels 1 and 2, contents levels 1
// and 2 (keys 1, 2, 11, 12), with Word's names and the definitions a document lacking them gets.
struct BuiltinStyle {
  // Matched against the keys of the style_ids map that Save passes to PackMainPart.
  int key;
  const char* name;  // lower case, as Word writes it
  // When it is taken, Save appends _2, _3 and so on until the upper-cased id is free.
  const char* id;    // the id we prefer
  // %NORMAL% is replaced as well, by the id of the default paragraph style.
  const char* definition;  // what follows <w:name .../>, "%BASED%" for the based-on element
};
// The order here is the order in which Save appends missing styles to the styles part.
const BuiltinStyle kBuiltinStyles[] = {
    {1, "heading 1", "Heading1",
     "%BASED%<w:next w:val=\"%NORMAL%\"/><w:uiPriority w:val=\"9\"/><w:qFormat/>"
     "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"32\"/>"
     "<w:szCs w:val=\"32\"/></w:rPr>"},
    {2, "heading 2", "Heading2",
     "%BASED%<w:next w:val=\"%NORMAL%\"/><w:uiPriority w:val=\"9\"/><w:unhideWhenUsed/><w:qFormat/>"
     "<w:pPr><w:keepNext/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"28\"/>"
     "<w:szCs w:val=\"28\"/></w:rPr>"},
    {11, "toc 1", "TOC1",
     "%BASED%<w:next w:val=\"%NORMAL%\"/><w:uiPriority w:val=\"39\"/><w:unhideWhenUsed/>"
     "<w:pPr><w:spacing w:after=\"100\"/></w:pPr>"},
    {12, "toc 2", "TOC2",
     "%BASED%<w:next w:val=\"%NORMAL%\"/><w:uiPriority w:val=\"39\"/><w:unhideWhenUsed/>"
     "<w:pPr><w:spacing w:after=\"100\"/><w:ind w:left=\"220\"/></w:pPr>"},
};


// "p:" for the root's prefix p, "" for none.
std::string PrefixOf(const XmlTag& root) { return root.prefix.empty() ? std::string() : root.prefix + ":"; }

// The declaration our "w:" elements need inside the root: none where the root is "w:" itself.
std::string WordNsFor(const XmlTag& root) {
  // Empty only when the root is prefixed w and bound to kNsW; any other root, such as one in the
  // default namespace, gets a declaration on each inserted element.
  return root.prefix == "w" && root.uri == kNsW ? std::string() : std::string(" xmlns:w=\"") + kNsW + "\"";
}

// The folder part of a part name ("word/" of "word/document.xml").
std::string PartFolder(const std::string& part) {
  // Keeps the trailing slash so that folder + name joins directly; a part at the archive root
  // gives an empty folder.
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The part that holds a part's own relationships: "word/document.xml" gives
// "word/_rels/document.xml.rels", and a root-level "a.xml" gives "_rels/a.xml.rels".
std::string RelsPartOf(const std::string& part) {
  size_t slash = part.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + name + ".rels";
}

// Percent escapes decoded to their bytes; false when there is none.
bool PercentDecoded(const std::string& s, std::string* out) {
  // The value of a hex digit, or -1 for anything else, which leaves the '%' in place as a literal
  // byte.
  auto hex = [](char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
  };
  out->clear();
  bool any = false;
  for (size_t i = 0; i < s.size(); ++i) {
    // A '%' counts only with two hex digits after it: "a%2Fb" gives "a/b" and sets any, while
    // "50%" or "%zz" are copied unchanged.
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out->push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      // Skips the two digits just read; the loop's ++i then moves past the second.
      i += 2;
      any = true;
    } else {
      out->push_back(s[i]);
    }
  }
  // The caller retries a lookup only when something was decoded, so a second identical search
  // never happens.
  return any;
}

// The part a relationship's target names, found in the archive: resolved against the folder of
// the part that holds the relationship ("./" and "../" steps followed), as written and with
// its percent escapes decoded (part names are URIs; some writers store the names decoded).
const ZipEntry* TargetPart(const ZipArchive& zip, const std::string& folder, const std::string& target) {
  // A leading slash makes the target absolute from the package root; otherwise it is taken
  // relative to folder. Example: folder "word/" and target "../media/a.png" split into word, ..,
  // media and a.png, which collapse to "media/a.png".
  std::string path = !target.empty() && target[0] == '/' ? target : folder + target;
  std::vector<std::string> steps;
  size_t at = 0;
  // Uses <= so the step after the last slash, or the whole path when it has no slash, is taken
  // too; at then passes size and the loop ends.
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string step = path.substr(at, slash - at);
    at = slash + 1;
    // Empty steps, from doubled or leading slashes, and "." steps are dropped.
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      // A ".." that would climb above the package root names no part.
      if (steps.empty()) return nullptr;
      steps.pop_back();
      continue;
    }
    steps.push_back(step);
  }
  std::string name;
  for (const std::string& s : steps) name += (name.empty() ? "" : "/") + s;
  // A target that reduces to nothing, like "/" or "word/..", names no part.
  if (name.empty()) return nullptr;
  // Looked up as written first; the percent-decoded name is tried only if that fails.
  if (const ZipEntry* e = zip.Find(name)) return e;
  std::string decoded;
  return PercentDecoded(name, &decoded) ? zip.Find(decoded) : nullptr;
}

// The content types or a part of relationships.
bool IsPackagePart(std::string_view name) {
  // The comparison ignores case, so "[content_types].xml" or "x.RELS" also count as package parts.
  return SameText(name, kTypesPart) ||
         (name.size() >= 5 && SameText(name.substr(name.size() - 5), ".rels"));
}

// A switch of WordprocessingML set on.
bool IsOn(const std::string& v) { return v == "1" || v == "true" || v == "on"; }

// An id as Office writes them: a decimal from 0 to 4294967295.
bool ParseUnsigned(std::string_view s, uint32_t* v) {
  // At most ten digits; an empty string, a sign or any other character fails. Ten nines fit in
  // uint64_t, and the final check rejects 4294967296 and up, leaving *v untouched on failure.
  if (s.empty() || s.size() > 10) return false;
  uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFu) return false;
  *v = static_cast<uint32_t>(n);
  return true;
}

// Refuses main part text that is not UTF-8 before it is scanned. A UTF-16 byte order mark fails at
// once; otherwise the XML declaration, after an optional UTF-8 byte order mark, is searched for an
// encoding name. Text without a declaration, or whose declaration is not closed by "?>", passes.
// Example: encoding='windows-1252' gives an error that names windows-1252, while "utf-8" passes
// because the comparison ignores case.
Status CheckEncoding(std::string_view text) {
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return Status::Error("its text is stored as UTF-16, which only Word reads");
  // Skips a UTF-8 byte order mark so the declaration check starts after it.
  size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (text.substr(at, 5) != "<?xml") return Status::Ok();
  size_t close = text.find("?>", at);
  if (close == std::string_view::npos) return Status::Ok();
  std::string_view decl = text.substr(at, close - at);
  size_t enc = decl.find("encoding");
  if (enc == std::string_view::npos) return Status::Ok();
  // The value may be in either kind of quote; the closing quote must match the opening one.
  size_t q = decl.find_first_of("\"'", enc);
  if (q == std::string_view::npos) return Status::Ok();
  size_t q2 = decl.find(decl[q], q + 1);
  if (q2 == std::string_view::npos) return Status::Ok();
  std::string_view name = decl.substr(q + 1, q2 - q - 1);
  if (SameText(name, "UTF-8") || SameText(name, "UTF8")) return Status::Ok();
  return Status::Error("its text is stored as " + std::string(name) + ", which only Word reads");
}

// A sentence of the container's as the reason a document cannot be opened: "the ..." without
// its full stop.
Status AsReason(const Status& st) {
  // Example: "The part word/document.xml of the document is too large." becomes "the part
  // word/document.xml of the document is too large", matching the other reasons, which start in
  // lower case and have no full stop.
  std::string m = st.message();
  // Only a leading "The " is lowered; other opening words stay as they are.
  if (m.rfind("The ", 0) == 0) m[0] = 't';
  while (!m.empty() && m.back() == '.') m.pop_back();
  return Status::Error(m);
}

// The scanner's error for a part: "SUBJECT is damaged (why)", or too deep a nesting.
Status PartError(const std::string& subject, const char* is, const XmlScanner& sc) {
  // A scanner stopped by its depth limit gets a message of its own, checked before the general
  // error.
  if (sc.too_deep())
    return Status::Error(subject + " nests its elements more than " + std::to_string(XmlScanner::kMaxDepth) +
                         " levels deep");
  // Example: subject "its styles" with is "are" gives "its styles are damaged (...)".
  return Status::Error(subject + " " + is + " damaged (" + sc.error().message() + ")");
}

// Inserts content at the end of the root element of an XML part, or before its first child
// that `before` picks (by its namespace and local name). `make` builds the content for the
// root's start tag.
template <class Before, class Make>
Status InsertIntoRoot(std::string* text, Before before, Make make) {
  // Scans to the first place the content can go and inserts there, so *text changes at that one
  // point only; it returns right after the edit and never scans the changed text.
  XmlScanner sc(*text);
  XmlTag t, root;
  bool have_root = false;
  while (sc.Next(&t)) {
    // The first tag seen is the root's start or empty tag; its prefix and namespace are what make
    // works from.
    if (!have_root) {
      root = t;
      have_root = true;
    }
    // Only start and empty tags of the root's direct children are offered to before, and the
    // content goes in front of the first one that matches.
    if (t.depth == 1 && t.kind != XmlTag::kEnd && before(t)) {
      text->insert(t.begin, make(root));
      return Status::Ok();
    }
    // Tags deeper than the root's children are skipped.
    if (t.depth != 0) continue;
    // No child matched, so the content goes right before the root's end tag, at the end of the
    // root.
    if (t.kind == XmlTag::kEnd) {
      text->insert(t.begin, make(root));
      return Status::Ok();
    }
    if (t.kind == XmlTag::kEmpty) {
      // "<x .../>" becomes "<x ...>content</x>".
      std::string qname = root.prefix.empty() ? root.local : root.prefix + ":" + root.local;
      // t.end - 2 is where the "/>" of the empty root starts; it is replaced by ">", the content
      // and an end tag with the root's own qualified name.
      text->replace(t.end - 2, 2, ">" + make(root) + "</" + qname + ">");
      return Status::Ok();
    }
  }
  // Text that ends without closing the root: the scanner's own error if it has one, else a plain
  // "no root element".
  return sc.error().ok() ? Status::Error("no root element") : sc.error();
}

// The content always goes at the end of the root, because the predicate never matches.
template <class Make>
Status AppendToRoot(std::string* text, Make make) {
  return InsertIntoRoot(text, [](const XmlTag&) { return false; }, make);
}

// The content types of a new package: defaults for .rels and .xml, and an override for each part
// the constructor puts.
const char kNewContentTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/word/settings.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
    "<Override PartName=\"/word/footer1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" "
    "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "</Types>";

// rId1 names the main part and rId2 the core properties.
const char kNewPackageRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
    "Target=\"docProps/core.xml\"/></Relationships>";

// The new main part's relationships; rId3 is the footer id that kNewSection refers to, and the
// constructor records all three ids as taken.
const char kNewDocumentRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings\" Target=\"settings.xml\"/>"
    "<Relationship Id=\"rId3\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/>"
    "</Relationships>";

// The opening of a new styles part, closed by the constructor after the built-in styles. Normal is
// the default paragraph style that their basedOn and next refer to.
const char kNewStylesStart[] =
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr>"
    "<w:rFonts w:ascii=\"Arial\" w:hAnsi=\"Arial\" w:eastAsia=\"Arial\" w:cs=\"Arial\"/>"
    "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"en-US\"/>"
    "</w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"160\" w:line=\"259\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault>"
    "</w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/>"
    "</w:style>"
    "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\">"
    "<w:name w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/><w:unhideWhenUsed/>"
    "</w:style>";

// An empty settings part, also used by Save when an opened document has none.
const char kNewSettings[] = "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>";

// The page number, centred.
const char kNewFooter[] =
    "<w:ftr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
    "<w:fldSimple w:instr=\" PAGE \\* MERGEFORMAT \"><w:r><w:t>1</w:t></w:r></w:fldSimple></w:p></w:ftr>";

// A4 with margins of 2.5 cm, 2 cm at the foot.
const int64_t kNewPageWidth = 11906, kNewPageHeight = 16838;
// These must agree with the pgSz and pgMar values of kNewSection, because the constructor computes
// page_ from the constants rather than by reading the section.
const int64_t kNewMarginSide = 1417, kNewMarginTop = 1417, kNewMarginBottom = 1134;
// The new document's only section properties. They lie after insert_at_, so appended paragraphs
// land before them.
const char kNewSection[] =
    "<w:sectPr><w:footerReference w:type=\"default\" r:id=\"rId3\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" w:left=\"1417\" w:header=\"708\" "
    "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";

// Settings that come after "updateFields" in their part, where it must be inserted before them.
const char* const kSettingsAfterUpdateFields[] = {
    "hdrShapeDefaults", "footnotePr",   "endnotePr",        "compat",         "docVars",
    "rsids",            "mathPr",       "attachedSchema",   "themeFontLang",  "clrSchemeMapping",
    "doNotIncludeSubdocsInStats",       "doNotAutoCompressPictures",          "forceUpgrade",
    "captions",         "readModeInkLockDown",              "smartTagType",   "schemaLibrary",
    "shapeDefaults",    "doNotEmbedSmartTags",              "decimalSymbol",  "listSeparator"};

// Room above a picture on its page: the diagram's heading (with the page break before it) and
// the spacing after the picture, in twentieths of a point.
const int64_t kHeadingRoom = 1200;
// Pictures stand in lines spaced at 259/240, as the document's paragraphs are.
const int64_t kLineNum = 240, kLineDen = 259;
// EMUs per twip: 914400 per inch divided by 1440 twips per inch.
const int64_t kEmuPerTwip = 635;
// Bounds for each dimension of a text area; Page keeps its results within them, whatever the
// section says.
const int64_t kMinTextArea = 567, kMaxTextArea = 31680;  // 1 cm, 22 inches

// The text area of a section from its page size, margins and columns (twips; what is not
// given is taken as a page that fits both A4 and Letter, with margins of an inch).
struct SectionReader {
  // Open resets the reader for each body-level sectPr, so a section inherits only these defaults,
  // never an earlier section's values.
  int64_t width = 11906, height = 15840;
  int64_t top = 1440, bottom = 1440, left = 1440, right = 1440, gutter = 0;
  // One column, with 720 twips between columns, unless cols says otherwise.
  int64_t columns = 1, space = 720;

  // A missing attribute, or one TryStrToInt rejects, leaves the value as it was; a number that is
  // read is widened from 32 bits.
  static void Read(const XmlTag& t, const char* name, int64_t* v) {
    int32_t n = 0;
    const std::string* s = t.Attr(kNsW, name);
    if (s && TryStrToInt(*s, &n)) *v = n;
  }
  // Reads only pgSz, pgMar and cols of WordprocessingML; Open feeds it the direct children of a
  // body-level sectPr.
  void Take(const XmlTag& t) {
    if (t.uri != kNsW) return;
    if (t.local == "pgSz") {
      Read(t, "w", &width);
      Read(t, "h", &height);
    } else if (t.local == "pgMar") {
      Read(t, "top", &top);
      Read(t, "bottom", &bottom);
      Read(t, "left", &left);
      Read(t, "right", &right);
      Read(t, "gutter", &gutter);
    } else if (t.local == "cols") {
      Read(t, "num", &columns);
      Read(t, "space", &space);
    }
  }
  // Width is the page less the absolute side margins and gutter, shared among the columns after
  // the gaps. Example with the defaults and two columns: 11906 - 1440 - 1440 - 0 = 9026, then
  // (9026 - 720) / 2 = 4153. Height is 15840 - 1440 - 1440 = 12960, and both are then clamped to
  // 567..31680.
  DocxPage Page() const {
    auto clamp = [](int64_t v) { return std::clamp<int64_t>(v, kMinTextArea, kMaxTextArea); };
    int64_t w = width - std::abs(left) - std::abs(right) - std::abs(gutter);
    // The count is held to 1..45, so a zero, negative or huge count neither divides by zero nor
    // shrinks the width to nothing before clamping.
    int64_t cols = std::clamp<int64_t>(columns, 1, 45);
    if (cols > 1) w = (w - std::abs(space) * (cols - 1)) / cols;
    // A negative margin at the head or foot is kept exactly; either way the text stays inside.
    return DocxPage{clamp(w), clamp(height - std::abs(top) - std::abs(bottom))};
  }
};

}  // namespace

// Builds a complete new package in memory. Every part goes into zip_ now except the main part,
// which is put empty and kept in document_ as text until Save packs it with the paragraphs. page_
// is the A4 text area from the constants: 11906 - 2 * 1417 = 9072 wide and 16838 - 1417 - 1134 =
// 14287 high.
DocxDocument::DocxDocument() : main_part_("word/document.xml") {
  zip_.Put(kTypesPart, std::string(kXmlDecl) + kNewContentTypes);
  zip_.Put("_rels/.rels", std::string(kXmlDecl) + kNewPackageRels);
  // Put empty here; Save writes the core properties when new_ is set.
  zip_.Put(kCorePart, "");
  zip_.Put(main_part_, "");
  rels_part_ = "word/_rels/document.xml.rels";
  rels_ = std::string(kXmlDecl) + kNewDocumentRels;
  zip_.Put(rels_part_, rels_);
  // The ids used in kNewDocumentRels, so that NewRelId skips them in Save.
  rel_ids_ = {"rId1", "rId2", "rId3"};
  styles_part_ = "word/styles.xml";
  settings_part_ = "word/settings.xml";
  std::string styles = std::string(kXmlDecl) + kNewStylesStart;
  // Each built-in style is based on and followed by Normal, and is recorded under its lower-case
  // name, so Save finds it present and adds nothing.
  for (const BuiltinStyle& s : kBuiltinStyles) {
    std::string def = ReplaceAll(ReplaceAll(s.definition, "%BASED%", "<w:basedOn w:val=\"Normal\"/>"), "%NORMAL%",
                                 "Normal");
    styles += std::string("<w:style w:type=\"paragraph\" w:styleId=\"") + s.id + "\"><w:name w:val=\"" + s.name +
              "\"/>" + def + "</w:style>";
    builtin_styles_[s.name] = s.id;
  }
  zip_.Put(styles_part_, styles + "</w:styles>");
  default_style_ = "Normal";
  zip_.Put(settings_part_, std::string(kXmlDecl) + kNewSettings);
  zip_.Put("word/footer1.xml", std::string(kXmlDecl) + kNewFooter);
  document_ = std::string(kXmlDecl) + "<w:document";
  // The root declares every prefix in kOurPrefixes.
  for (const auto& [prefix, uri] : kOurPrefixes) document_ += std::string(" xmlns:") + prefix + "=\"" + uri + "\"";
  document_ += "><w:body>";
  // Paragraphs are spliced in here, right after <w:body> and ahead of the section properties.
  insert_at_ = document_.size();
  document_ += std::string(kNewSection) + "</w:body></w:document>";
  page_ = DocxPage{kNewPageWidth - 2 * kNewMarginSide, kNewPageHeight - kNewMarginTop - kNewMarginBottom};
}

// Reads an existing package into a temporary document and moves it into *out only when every check
// passes, so *out is left untouched on any error. The steps run in order: the package
// relationships to find the main part, a size budget, the main part's relationships for its styles
// and settings parts, a streamed scan of the main part, a checksum pass over the other parts, then
// the styles and the settings.
Status DocxDocument::Open(std::string bytes_in, DocxDocument* out) {
  // Shared ownership of the bytes is handed to ZipArchive::Read.
  auto bytes = std::make_shared<const std::string>(std::move(bytes_in));
  std::string_view head = *bytes;
  // An eight-byte signature is checked before unzipping, so that the older binary format gets its
  // own reason rather than a damaged-container one.
  if (head.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
    return Status::Error("it is a Word 97-2003 document (.doc); only .docx documents can be extended without Word");
  if (head.substr(0, 5) == "{\\rtf") return Status::Error("it is an RTF document, not a .docx document");
  // Built with the Existing tag rather than the default constructor, which would put the parts of
  // a new package.
  DocxDocument d{Existing{}};
  Status st = ZipArchive::Read(bytes, &d.zip_);
  if (!st.ok()) {
    // A damaged container is reported as "not a .docx document", with the container's own sentence
    // added after it as is.
    if (st.message().rfind("The document's container is damaged", 0) == 0)
      return Status::Error("it is not a .docx document. " + st.message());
    return AsReason(st);  // encrypted, too large
  }

  // The package's relationships name the main part.
  const ZipEntry* rels = d.zip_.Find("_rels/.rels");
  // Both package parts must exist in any Open XML package.
  if (!rels || !d.zip_.Find(kTypesPart)) return Status::Error("it is not a .docx document (no package parts)");
  std::string text;
  st = ZipArchive::Extract(*rels, &text);
  if (!st.ok()) return AsReason(st);
  std::string target;
  bool strict = false;
  {
    XmlScanner rs(text);
    XmlTag t;
    while (rs.Next(&t)) {
      // Only Relationship elements directly under the root, in the package relationships
      // namespace, count.
      if (t.depth != 1 || t.local != "Relationship" || t.uri != kNsRels) continue;
      const std::string* type = t.Attr("", "Type");
      const std::string* to = t.Attr("", "Target");
      const std::string* mode = t.Attr("", "TargetMode");
      // Noted but not followed; it matters only if no transitional officeDocument relationship
      // turns up.
      if (type && *type == kRelStrictOfficeDocument) strict = true;
      // The first internal officeDocument relationship wins; an External target names no part in
      // the archive.
      if (type && to && *type == kRelOfficeDocument && !(mode && *mode == "External")) {
        target = *to;
        break;
      }
    }
    if (!rs.error().ok()) return PartError("its package relationships", "are", rs);
  }
  if (target.empty() && strict) return Status::Error(kStrict);
  // Resolved from the package root, so "word/document.xml" and "/word/document.xml" name the same
  // part.
  const ZipEntry* main = target.empty() ? nullptr : TargetPart(d.zip_, "", target);
  if (!main) return Status::Error("it is not a Word document (no main document part)");
  // The entry's stored name, so later lookups work even when the target was percent-encoded.
  d.main_part_ = main->name;

  // What is read into memory beside the file: the main part, and the relationships, styles,
  // settings and content types that the appended content changes. Together they stay within
  // what one part may unpack to, as the archive gives their sizes (unpacking holds them to
  // that), before any of them is read.
  uint64_t held = main->size;
  auto hold = [&](const std::string& name) {
    // An empty name, meaning no styles or settings part, or a part missing from the archive adds
    // nothing.
    const ZipEntry* e = name.empty() ? nullptr : d.zip_.Find(name);
    if (e) held += e->size;
    return held <= ZipArchive::kMaxPartSize;
  };
  // kMaxPartSize >> 20 gives the limit in whole megabytes of 2^20 bytes.
  const Status too_large = Status::Error("its main part and the parts read with it unpack to more than " +
                                         std::to_string(ZipArchive::kMaxPartSize >> 20) + " MB");

  // The main part's relationships: the ids in use, its styles and settings.
  std::string folder = PartFolder(d.main_part_);
  d.rels_part_ = RelsPartOf(d.main_part_);
  // The relationships and content types are counted whether or not the relationships part exists.
  if (!hold(d.rels_part_) || !hold(kTypesPart)) return too_large;
  // A main part without relationships starts from an empty Relationships element, which Save
  // appends to when it adds a relationship.
  d.rels_ = std::string(kXmlDecl) + "<Relationships xmlns=\"" + kNsRels + "\"/>";
  if (const ZipEntry* e = d.zip_.Find(d.rels_part_)) {
    st = ZipArchive::Extract(*e, &d.rels_);
    if (!st.ok()) return AsReason(st);
    // Keeps the entry's stored name as the part Save rewrites.
    d.rels_part_ = e->name;
  }
  {
    XmlScanner rs(d.rels_);
    XmlTag r;
    while (rs.Next(&r)) {
      // Every Id on any tag is recorded, so new ids never collide with one already in the part.
      if (const std::string* id = r.Attr("", "Id")) d.rel_ids_.insert(*id);
      const std::string* type = r.Attr("", "Type");
      const std::string* to = r.Attr("", "Target");
      const std::string* mode = r.Attr("", "TargetMode");
      if (!type || !to || (mode && *mode == "External") || r.depth != 1) continue;
      // Only the first styles relationship and the first settings relationship that resolve to a
      // part are taken; taken->empty() stops later ones from replacing them.
      std::string* taken = *type == kRelStyles ? &d.styles_part_ : *type == kRelSettings ? &d.settings_part_ : nullptr;
      const ZipEntry* part = taken && taken->empty() ? TargetPart(d.zip_, folder, *to) : nullptr;
      // A target not found in the archive is skipped, leaving the slot free for a later
      // relationship.
      if (!part) continue;
      // The content types and the relationships are the package's own: a style or setting
      // written into them would make the whole package unreadable.
      if (IsPackagePart(part->name))
        return Status::Error("its relationships are damaged (they give " + part->name + " as the " +
                             (taken == &d.styles_part_ ? "styles" : "settings") + " part)");
      *taken = part->name;
    }
    if (!rs.error().ok()) return PartError("its relationships", "are", rs);
  }
  // Styles and settings are counted only now, once their names are known.
  if (!hold(d.styles_part_) || !hold(d.settings_part_)) return too_large;

  // The main part, read as it unpacks: its body's end and last child (the final section
  // properties go last), the ids and bookmark names in use, the namespaces in scope inside the
  // body, and the page of the final section.
  XmlScanner sc;
  XmlTag t;
  // root_ok means the root is w:document; body_done means the insertion point is fixed; checked
  // means the encoding test has run.
  bool root_ok = false, body_done = false, checked = false;
  // The offset of the start of the body's latest direct child, and whether it is a sectPr; content
  // goes before that child only when it is a sectPr.
  size_t last_child = std::string::npos;
  bool last_is_sect = false, in_sect = false;
  // The largest w:id and docPr id, each with a flag so that a document whose largest id is 0 still
  // counts as using 0.
  bool any_w_id = false, any_docpr = false;
  uint32_t max_w_id = 0, max_docpr = 0;
  // section collects the sectPr being read; final_section keeps the last complete body-level one.
  SectionReader section, final_section;
  auto scan = [&]() -> Status {
    while (sc.Next(&t)) {
      // The root is judged as soon as its tag arrives, so a wrong document fails on the first
      // piece rather than after unpacking everything.
      if (t.depth == 0 && t.kind != XmlTag::kEnd) {
        if (t.uri == kNsStrictW) return Status::Error(kStrict);
        root_ok = t.local == "document" && t.uri == kNsW;
        if (!root_ok) return Status::Error("it is not a Word document (its main part is no WordprocessingML document)");
      }
      if (t.kind != XmlTag::kEnd) {
        for (const XmlAttr& a : t.attrs) {
          uint32_t v = 0;
          // Every w:id attribute on any element anywhere in the part counts; values that are not
          // plain decimals are ignored.
          if (a.local == "id" && a.uri == kNsW && ParseUnsigned(a.value, &v)) {
            max_w_id = any_w_id ? std::max(max_w_id, v) : v;
            any_w_id = true;
          }
        }
        if (t.local == "bookmarkStart" && t.uri == kNsW) {
          // Stored upper-cased so that HasEarlierBookmark matches names without regard to case.
          if (const std::string* name = t.Attr(kNsW, "name")) d.earlier_bookmarks_.insert(UpperCase(*name));
        }
        uint32_t v = 0;
        // The docPr id attribute is unqualified, and any element locally named docPr counts,
        // whatever its namespace.
        if (const std::string* id = t.local == "docPr" ? t.Attr("", "id") : nullptr; id && ParseUnsigned(*id, &v)) {
          max_docpr = any_docpr ? std::max(max_docpr, v) : v;
          any_docpr = true;
        }
      }
      // Once the insertion point is fixed, the rest of the part only feeds the id and bookmark
      // scans above.
      if (body_done) continue;
      // Children of a body-level sectPr, at depth 3, fill the section being read.
      if (in_sect && t.depth == 3 && t.kind != XmlTag::kEnd) section.Take(t);
      if (t.depth == 1 && t.local == "body" && t.uri == kNsW && t.kind != XmlTag::kEnd) {
        // A declaration is added for each of our prefixes that is unbound inside the body or bound
        // there to another namespace.
        for (const auto& [prefix, uri] : kOurPrefixes) {
          if (sc.Lookup(prefix) != uri) d.ns_decls_ += std::string(" xmlns:") + prefix + "=\"" + uri + "\"";
        }
        // An empty <w:body/>: content goes where its "/>" starts, and PackMainPart wraps the
        // paragraphs in ">" and an end tag that uses the body's own qualified name.
        if (t.kind == XmlTag::kEmpty) {
          d.expand_body_ = true;
          d.insert_at_ = t.end - 2;
          d.body_qname_ = t.prefix.empty() ? t.local : t.prefix + ":" + t.local;
          body_done = true;
        }
      } else if (t.depth == 2 && t.kind != XmlTag::kEnd) {
        last_child = t.begin;
        last_is_sect = t.local == "sectPr" && t.uri == kNsW;
        if (last_is_sect) {
          section = SectionReader();
          // A sectPr with content waits for its end tag; an empty <w:sectPr/> is final at once.
          in_sect = t.kind == XmlTag::kStart;
          if (!in_sect) final_section = section;
        }
      } else if (t.depth == 2 && t.kind == XmlTag::kEnd && in_sect) {
        // The sectPr's end tag: the section read so far becomes the final one.
        in_sect = false;
        final_section = section;
      } else if (t.depth == 1 && t.local == "body" && t.uri == kNsW && t.kind == XmlTag::kEnd) {
        // At the body's end, content goes before a trailing sectPr, and otherwise right before the
        // body's end tag.
        d.insert_at_ = last_is_sect ? last_child : t.begin;
        body_done = true;
      }
    }
    if (!sc.error().ok()) return PartError("its main part", "is", sc);
    return Status::Ok();
  };
  // Room for the part as the archive gives its size, up to a bound (the size is its word only):
  // a large part grows once, not by doubling with two copies alive.
  d.document_.reserve(std::min<size_t>(main->size, 64u << 20));
  st = ZipArchive::Unpack(*main, [&](std::string_view piece) {
    // The limit is checked before each append, so document_ never holds more than kMaxPartSize
    // bytes.
    if (d.document_.size() + piece.size() > ZipArchive::kMaxPartSize)
      return Status::Error("The part " + main->name + " of the document is too large.");
    d.document_.append(piece);
    // The encoding is tested once, on the first piece, before the scanner sees any text.
    if (!checked) {
      Status enc = CheckEncoding(d.document_);
      if (!enc.ok()) return enc;
      checked = true;
    }
    // Called with false for each piece as it comes, and with true once, after the last piece,
    // below.
    sc.More(d.document_, false);
    return scan();
  });
  if (!st.ok()) return AsReason(st);
  // An empty main part never calls the callback, so the encoding test runs here instead.
  if (!checked) {
    st = CheckEncoding(d.document_);
    if (!st.ok()) return AsReason(st);
  }
  sc.More(d.document_, true);
  st = scan();
  if (!st.ok()) return AsReason(st);
  // Fails for a correct root with no w:body element at depth 1, or for a body that is never
  // closed.
  if (!root_ok || !body_done) return Status::Error("it is not a Word document (no document body)");
  // One past the largest id in use, held in 64 bits, so 4294967295 yields 4294967296, which
  // NewBookmarkId refuses.
  d.next_bookmark_id_ = any_w_id ? uint64_t{max_w_id} + 1 : 1;
  d.next_docpr_id_ = any_docpr ? uint64_t{max_docpr} + 1 : 1;
  // Only a sectPr that is the body's last child sets the page; otherwise SectionReader's defaults
  // apply.
  d.page_ = (last_is_sect ? final_section : SectionReader()).Page();

  // Every other part as stored: a part whose data do not match their checksum is damage that
  // would be carried into the new document.
  for (const ZipEntry& e : d.zip_.entries()) {
    // The main part is skipped here; Save replaces it.
    if (&e == main) continue;
    st = ZipArchive::Verify(e);
    if (!st.ok()) return AsReason(st);
  }

  if (!d.styles_part_.empty()) {
    // Find has to succeed: styles_part_ was taken from an entry found in this archive.
    st = ZipArchive::Extract(*d.zip_.Find(d.styles_part_), &text);
    if (!st.ok()) return AsReason(st);
    XmlScanner ss(text);
    XmlTag s;
    std::string id;
    bool paragraph = false;
    while (ss.Next(&s)) {
      // Only start and empty WordprocessingML tags matter; id and paragraph carry over from a
      // style to its name child.
      if (s.uri != kNsW || s.kind == XmlTag::kEnd) continue;
      if (s.depth == 1 && s.local == "style") {
        const std::string* sid = s.Attr(kNsW, "styleId");
        const std::string* type = s.Attr(kNsW, "type");
        const std::string* def = s.Attr(kNsW, "default");
        id = sid ? *sid : std::string();
        // A style without w:type counts as a paragraph style.
        paragraph = !type || *type == "paragraph";
        if (!id.empty()) d.style_ids_.insert(UpperCase(id));
        // The first paragraph style marked default sets default_style_; if its id is empty, a
        // later default style can still set it.
        if (paragraph && def && IsOn(*def) && d.default_style_.empty())
          d.default_style_ = id;
      } else if (s.depth == 2 && s.local == "name" && paragraph && !id.empty()) {
        // Maps each paragraph style's lower-cased name to its id; emplace keeps the first style
        // with a given name.
        if (const std::string* name = s.Attr(kNsW, "val")) d.builtin_styles_.emplace(LowerCase(*name), id);
      }
    }
    if (!ss.error().ok()) return PartError("its styles", "are", ss);
  }
  if (!d.settings_part_.empty()) {
    st = ZipArchive::Extract(*d.zip_.Find(d.settings_part_), &text);
    if (!st.ok()) return AsReason(st);
    XmlScanner ss(text);
    XmlTag s;
    while (ss.Next(&s)) {
      // Only an updateFields directly under the root counts, and one without w:val is on.
      if (s.depth == 1 && s.uri == kNsW && s.local == "updateFields" && s.kind != XmlTag::kEnd) {
        const std::string* val = s.Attr(kNsW, "val");
        d.update_fields_ = !val || IsOn(*val);
      }
    }
    if (!ss.error().ok()) return PartError("its settings", "are", ss);
  }
  *out = std::move(d);
  return Status::Ok();
}

bool DocxDocument::HasEarlierBookmark(std::string_view name) const {
  // Bookmarks are stored upper-cased, so the test ignores case.
  return earlier_bookmarks_.count(UpperCase(name)) != 0;
}

// Hands out ids upward from one past the largest w:id the document had; once 4294967295 has been
// given it fails without changing any state.
Status DocxDocument::NewBookmarkId(uint32_t* id) {
  if (next_bookmark_id_ > 0xFFFFFFFFu) return Status::Error("The document has no free bookmark id left.");
  *id = static_cast<uint32_t>(next_bookmark_id_++);
  return Status::Ok();
}

// Sets the level on every call but gives a paragraph its bookmark only once, so a paragraph that
// has one keeps its name and id. Example: with next_toc_ at 5 and _Toc5 already in the document,
// the loop moves on to _Toc6.
Status DocxDocument::MarkHeading(DocxParagraph* paragraph, int level) {
  if (level != 1 && level != 2) return Status::Error("No heading of level " + std::to_string(level) + ".");
  paragraph->heading = level;
  if (!paragraph->toc_bookmark.empty()) return Status::Ok();
  Status st = NewBookmarkId(&paragraph->toc_bookmark_id);
  if (!st.ok()) return st;
  // Hidden bookmarks (a leading "_") as Word makes them for its contents; one the earlier
  // content has is not taken.
  std::string name;
  do name = "_Toc" + std::to_string(next_toc_++);
  while (HasEarlierBookmark(name));
  paragraph->toc_bookmark = name;
  return Status::Ok();
}

// Returns the link's 1-based position in links_; the same anchor added twice gets two numbers.
int DocxDocument::AddLink(const std::string& anchor) {
  links_.push_back(anchor);
  return static_cast<int>(links_.size());
}

// The page height less the heading room, never below 567 twips, is scaled by 240/259 for the line
// spacing, and both sides are converted to EMUs. Example for the new A4 page: (14287 - 1200) * 240
// / 259 = 12126 twips, times 635 gives 7700010 EMUs high; 9072 * 635 gives 5760720 EMUs wide.
WmfSize DocxDocument::MaxPictureSize() const {
  int64_t height = std::max<int64_t>(page_.height - kHeadingRoom, kMinTextArea) * kLineNum / kLineDen;
  return WmfSize{page_.width * kEmuPerTwip, height * kEmuPerTwip};
}

// Refuses a picture once one docPr id per picture, counted from next_docpr_id_, would run past 32
// bits.
Status DocxDocument::AddPicture(std::string_view wmf, const std::string& file_name, uint32_t* index) {
  if (next_docpr_id_ + pictures_.size() > 0xFFFFFFFFu)
    return Status::Error("The document has no free picture id left.");
  DocxPicture pic;
  Status st = ReadWmfSize(wmf, &pic.size);
  if (!st.ok()) return st;
  // Scaled with FitInto to the largest size MaxPictureSize allows.
  pic.size = FitInto(pic.size, MaxPictureSize());
  ZipPacker packer;
  // Packed now, so Save only has to name the entry once it knows a free media name.
  st = packer.Write(wmf);
  if (st.ok()) st = packer.Finish("", &pic.packed);
  if (!st.ok()) return st;
  pic.file_name = file_name;
  pictures_.push_back(std::move(pic));
  *index = static_cast<uint32_t>(pictures_.size() - 1);
  return Status::Ok();
}

void DocxDocument::SetProperties(std::string title, std::string creator) {
  title_ = std::move(title);
  creator_ = std::move(creator);
}

namespace {

// A relationship id the part does not use yet.
std::string NewRelId(std::unordered_set<std::string>* ids, int* next) {
  // Counts up from *next, skipping ids already taken, and records the id it returns. Example: with
  // rId1 to rId3 taken and *next at 1, it returns rId4 and leaves *next at 5.
  std::string id;
  do id = "rId" + std::to_string((*next)++);
  while (ids->count(id));
  ids->insert(id);
  return id;
}

std::string Relationship(const std::string& id, const char* type, const std::string& target) {
  // Only the target is escaped; the id and type come from this file.
  return "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + XmlEscape(target) + "\"/>";
}

}  // namespace

// Works on copies of the archive and of the taken ids, so the document itself does not change and
// Save can run again. The order matters: pictures, styles and settings may each add a relationship
// to new_rels and a pair to overrides, so the main part's relationships and the content types are
// written after them, and the main part last.
Status DocxDocument::Save(const ByteSink& sink) const {
  ZipArchive zip = zip_;  // shares the stored bytes
  std::string folder = PartFolder(main_part_);
  std::unordered_set<std::string> rel_ids = rel_ids_;
  // Shared by every new relationship in this call; NewRelId skips the ids in rel_ids.
  int next_rel = 1;
  std::string new_rels;                 // relationships of the main part
  std::vector<std::string> overrides;  // content types of new parts: part name, type

  // A heading paragraph calls for the styles step, and a contents item for the styles and settings
  // steps.
  bool headings = false, contents = false;
  for (const DocxParagraph& p : paragraphs_) {
    headings |= p.heading != 0;
    for (const DocxItem& item : p.items) contents |= item.kind == DocxItem::kContents;
  }

  // Pictures: one image relationship each, ids and media names not yet used.
  std::vector<std::string> picture_rels;
  int next_media = 1;
  for (const DocxPicture& pic : pictures_) {
    std::string id = NewRelId(&rel_ids, &next_rel);
    std::string media;
    // Media names count up from image1.wmf, skipping names already in the folder.
    do media = "media/image" + std::to_string(next_media++) + ".wmf";
    while (zip.Find(folder + media));
    // The entry AddPicture packed, given its name here.
    ZipEntry e = pic.packed;
    e.name = folder + media;
    Status st = zip.Put(std::move(e));
    if (!st.ok()) return st;
    picture_rels.push_back(id);
    // The target is relative to the main part's folder, as media/imageN.wmf.
    new_rels += Relationship(id, kRelImage, media);
  }

  // Styles of headings and contents entries the document lacks; a document without styles
  // gets a part for them.
  std::unordered_map<int, std::string> style_ids;
  if (headings || contents) {
    std::string styles, part = styles_part_;
    if (!part.empty()) {
      // Find has to succeed: the name came from Open or the constructor.
      Status st = ZipArchive::Extract(*zip.Find(part), &styles);
      if (!st.ok()) return st;
    } else {
      part = folder + "styles.xml";
      // A new part takes the first free name among styles.xml, styles2.xml and so on.
      for (int n = 2; zip.Find(part); ++n) part = folder + "styles" + std::to_string(n) + ".xml";
      styles = std::string(kXmlDecl) + "<w:styles xmlns:w=\"" + kNsW + "\"/>";
      std::string id = NewRelId(&rel_ids, &next_rel);
      new_rels += Relationship(id, kRelStyles, part.substr(folder.size()));
      // overrides holds pairs: the part name with a leading slash, then its content type.
      overrides.push_back("/" + part);
      overrides.push_back(kTypeStyles);
    }
    std::unordered_set<std::string> taken = style_ids_;
    std::string added;
    for (const BuiltinStyle& s : kBuiltinStyles) {
      // A style with that name already in the document is used as it is, and nothing is added for
      // it.
      auto it = builtin_styles_.find(s.name);
      if (it != builtin_styles_.end()) {
        style_ids[s.key] = it->second;
        continue;
      }
      std::string id = s.id;
      // Example: with HEADING1 taken but no style named "heading 1", the id becomes Heading1_2.
      for (int n = 2; taken.count(UpperCase(id)); ++n) id = std::string(s.id) + "_" + std::to_string(n);
      taken.insert(UpperCase(id));
      style_ids[s.key] = id;
      // Based on the document's default paragraph style when it has one; its escaped id also goes
      // into next.
      std::string based = default_style_.empty() ? "" : "<w:basedOn w:val=\"" + XmlEscape(default_style_) + "\"/>";
      std::string def = ReplaceAll(ReplaceAll(s.definition, "%BASED%", based), "%NORMAL%",
                                   default_style_.empty() ? std::string("Normal") : XmlEscape(default_style_));
      // Without a default paragraph style, basedOn is empty and the next element, filled with
      // Normal above, is removed.
      if (default_style_.empty()) def = ReplaceAll(def, "<w:next w:val=\"Normal\"/>", "");
      // %NS% becomes a w declaration where the styles root needs one (see WordNsFor).
      added += "<w:style%NS% w:type=\"paragraph\" w:styleId=\"" + XmlEscape(id) + "\"><w:name w:val=\"" + s.name +
               "\"/>" + def + "</w:style>";
    }
    // Nothing is written when all four styles are already present.
    if (!added.empty()) {
      Status st = AppendToRoot(&styles, [&](const XmlTag& root) { return ReplaceAll(added, "%NS%", WordNsFor(root)); });
      if (!st.ok()) return Status::Error("The document's styles are damaged (" + st.message() + ").");
      st = zip.Put(part, styles);
      if (!st.ok()) return st;
    }
  }

  // Word brings the table of contents up to date when it opens the document.
  if (contents && !update_fields_) {
    std::string settings, part = settings_part_;
    if (!part.empty()) {
      Status st = ZipArchive::Extract(*zip.Find(part), &settings);
      if (!st.ok()) return st;
    } else {
      part = folder + "settings.xml";
      for (int n = 2; zip.Find(part); ++n) part = folder + "settings" + std::to_string(n) + ".xml";
      settings = std::string(kXmlDecl) + kNewSettings;
      std::string id = NewRelId(&rel_ids, &next_rel);
      new_rels += Relationship(id, kRelSettings, part.substr(folder.size()));
      overrides.push_back("/" + part);
      overrides.push_back(kTypeSettings);
    }
    // updateFields goes in front of the first root child that is either outside WordprocessingML
    // or listed in kSettingsAfterUpdateFields, and at the end of the root otherwise.
    Status st = InsertIntoRoot(
        &settings,
        [](const XmlTag& t) {
          if (t.uri != kNsW) return true;  // extensions close the part
          for (const char* name : kSettingsAfterUpdateFields) {
            if (t.local == name) return true;
          }
          return false;
        },
        [](const XmlTag& root) { return "<w:updateFields" + WordNsFor(root) + " w:val=\"true\"/>"; });
    if (!st.ok()) return Status::Error("The document's settings are damaged (" + st.message() + ").");
    st = zip.Put(part, settings);
    if (!st.ok()) return st;
  }

  // The new relationships take the root's prefix: a root "<pr:Relationships>" gets
  // "<pr:Relationship ...>" elements.
  if (!new_rels.empty()) {
    std::string rels = rels_;
    Status st = AppendToRoot(&rels, [&](const XmlTag& root) {
      std::string p = PrefixOf(root);
      return p.empty() ? new_rels : ReplaceAll(new_rels, "<Relationship ", "<" + p + "Relationship ");
    });
    if (!st.ok()) return Status::Error("The document's relationships are damaged (" + st.message() + ").");
    st = zip.Put(rels_part_, rels);
    if (!st.ok()) return st;
  }

  // Content types: of the pictures, and of the parts made here.
  if (!pictures_.empty() || !overrides.empty()) {
    const ZipEntry* e = zip.Find(kTypesPart);
    std::string types;
    Status st = e ? ZipArchive::Extract(*e, &types) : Status::Error("no content types");
    if (!st.ok()) return st;
    bool have_wmf = false;
    XmlScanner sc(types);
    XmlTag t;
    while (sc.Next(&t)) {
      const std::string* ext = t.Attr("", "Extension");
      // A wmf default already present, in any case, is not added a second time.
      if (t.local == "Default" && t.uri == kNsTypes && ext && SameText(*ext, "wmf")) have_wmf = true;
    }
    if (!sc.error().ok())
      return Status::Error("The document's content types are damaged (" + sc.error().message() + ").");
    std::string more;
    if (!pictures_.empty() && !have_wmf) more += "<Default Extension=\"wmf\" ContentType=\"image/x-wmf\"/>";
    // Walks overrides in pairs of part name and content type.
    for (size_t i = 0; i + 1 < overrides.size(); i += 2)
      more += "<Override PartName=\"" + XmlEscape(overrides[i]) + "\" ContentType=\"" + overrides[i + 1] + "\"/>";
    if (!more.empty()) {
      st = AppendToRoot(&types, [&](const XmlTag& root) {
        std::string p = PrefixOf(root);
        return p.empty() ? more : ReplaceAll(ReplaceAll(more, "<Default ", "<" + p + "Default "), "<Override ",
                                             "<" + p + "Override ");
      });
      if (!st.ok()) return Status::Error("The document's content types are damaged (" + st.message() + ").");
      // Written back under the stored entry name.
      st = zip.Put(e->name, types);
      if (!st.ok()) return st;
    }
  }

  // The title and author of a new document.
  if (new_) {
    std::string core = std::string(kXmlDecl) +
                       "<cp:coreProperties "
                       "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">";
    // An empty title or creator leaves its element out.
    if (!title_.empty()) core += "<dc:title>" + XmlLine(title_) + "</dc:title>";
    if (!creator_.empty()) core += "<dc:creator>" + XmlLine(creator_) + "</dc:creator>";
    Status st = zip.Put(kCorePart, core + "</cp:coreProperties>");
    if (!st.ok()) return st;
  }

  // The main part is packed last, once the style ids and picture relationship ids are known.
  ZipEntry main;
  Status st = PackMainPart(style_ids, picture_rels, &main);
  if (st.ok()) st = zip.Put(std::move(main));
  if (!st.ok()) return st;
  return zip.Write(sink);
}

Status DocxDocument::Save(std::string* bytes) const {
  bytes->clear();
  // *bytes is cleared first; on failure it keeps whatever pieces were written before the error.
  return Save([bytes](std::string_view piece) {
    bytes->append(piece);
    return Status::Ok();
  });
}

// Streams the main part without building it whole: the text up to insert_at_, then each
// paragraph's XML, then the rest. For an expanded empty body, insert_at_ points at its "/>": ">"
// opens the body, the end tag closes it after the paragraphs, and the text resumes two bytes
// later, past the "/>".
Status DocxDocument::PackMainPart(const std::unordered_map<int, std::string>& style_ids,
                                  const std::vector<std::string>& picture_rels, ZipEntry* entry) const {
  ZipPacker packer;
  std::string_view doc = document_;
  Status st = packer.Write(doc.substr(0, insert_at_));
  if (st.ok() && expand_body_) st = packer.Write(">");  // in place of the "/>" of "<w:body/>"
  // A local copy starting at next_docpr_id_ is passed to ParagraphXml, so saving never advances
  // next_docpr_id_ itself.
  uint64_t docpr = next_docpr_id_;
  for (size_t i = 0; st.ok() && i < paragraphs_.size(); ++i)
    st = packer.Write(ParagraphXml(paragraphs_[i], style_ids, picture_rels, &docpr));
  if (!st.ok()) return st;
  if (expand_body_) {
    st = packer.Write("</" + body_qname_ + ">");
    if (st.ok()) st = packer.Write(doc.substr(insert_at_ + 2));
  } else {
    st = packer.Write(doc.substr(insert_at_));
  }
  if (!st.ok()) return st;
  // Packed under the main part's stored name.
  return packer.Finish(main_part_, entry);
}

}  // namespace talvo::word
