#include "dodozed/word/docx.h"

#include <algorithm>

#include "common/text.h"
#include "dodozed/word/xml.h"

namespace talvo::word {

namespace {

const char kNsW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char kNsR[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kNsWp[] = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char kNsA[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char kNsPic[] = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const char kNsRels[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kNsTypes[] = "http://schemas.openxmlformats.org/package/2006/content-types";
const char kRelOfficeDocument[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char kRelImage[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char kRelStyles[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char kTypesPart[] = "[Content_Types].xml";
const char kXmlDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";
const char kHyperlinkColor[] = "0563C1";

// The prefixes the appended paragraphs use, with their namespaces.
const std::pair<const char*, const char*> kOurPrefixes[] = {
    {"w", kNsW}, {"r", kNsR}, {"wp", kNsWp}, {"a", kNsA}, {"pic", kNsPic}};

std::string Esc(std::string_view ansi) { return XmlEscape(AnsiToUtf8(ansi)); }

// The folder part of a part name ("word/" of "word/document.xml").
std::string PartFolder(const std::string& part) {
  size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string RelsPartOf(const std::string& part) {
  size_t slash = part.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
  return folder + "_rels/" + name + ".rels";
}

Status CheckEncoding(std::string_view text) {
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF')))
    return Status::Error("its text is stored as UTF-16, which only Word reads");
  size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  if (text.substr(at, 5) != "<?xml") return Status::Ok();
  size_t close = text.find("?>", at);
  if (close == std::string_view::npos) return Status::Ok();
  std::string_view decl = text.substr(at, close - at);
  size_t enc = decl.find("encoding");
  if (enc == std::string_view::npos) return Status::Ok();
  size_t q = decl.find_first_of("\"'", enc);
  if (q == std::string_view::npos) return Status::Ok();
  size_t q2 = decl.find(decl[q], q + 1);
  if (q2 == std::string_view::npos) return Status::Ok();
  std::string_view name = decl.substr(q + 1, q2 - q - 1);
  if (SameText(name, "UTF-8") || SameText(name, "UTF8")) return Status::Ok();
  return Status::Error("its text is stored as " + std::string(name) + ", which only Word reads");
}

// Inserts `content` as the last children of the root element of an XML part. `make` builds
// the content for the root's prefix ("" or "p:").
template <class Make>
Status AppendToRoot(std::string* text, Make make) {
  XmlScanner sc(*text);
  XmlTag t, root;
  bool have_root = false;
  while (sc.Next(&t)) {
    if (t.depth != 0) continue;
    if (!have_root) {
      root = t;
      have_root = true;
    }
    if (t.kind == XmlTag::kEnd) {
      std::string prefix = root.prefix.empty() ? std::string() : root.prefix + ":";
      text->insert(t.begin, make(prefix));
      return Status::Ok();
    }
    if (t.kind == XmlTag::kEmpty) {
      std::string prefix = root.prefix.empty() ? std::string() : root.prefix + ":";
      std::string qname = prefix + root.local;
      // "<x .../>" becomes "<x ...>content</x>".
      text->replace(t.end - 2, 2, ">" + make(prefix) + "</" + qname + ">");
      return Status::Ok();
    }
  }
  return sc.error().ok() ? Status::Error("no root element") : sc.error();
}

const char kNewContentTypes[] =
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "</Types>";

const char kNewPackageRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/></Relationships>";

const char kNewDocumentRels[] =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

const char kNewStyles[] =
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
    "</w:style></w:styles>";

// A4 with margins of 2.5 cm, 2 cm at the foot.
const char kNewSection[] =
    "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"1417\" w:right=\"1417\" w:bottom=\"1134\" w:left=\"1417\" w:header=\"708\" "
    "w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>";

std::string RunProperties(const RunFormat& f, bool link) {
  std::string p;
  if (f.bold >= 0) p += f.bold ? "<w:b/>" : "<w:b w:val=\"0\"/>";
  if (f.italic >= 0) p += f.italic ? "<w:i/>" : "<w:i w:val=\"0\"/>";
  if (link) p += std::string("<w:color w:val=\"") + kHyperlinkColor + "\"/>";
  if (f.half_points > 0) {
    std::string n = std::to_string(f.half_points);
    p += "<w:sz w:val=\"" + n + "\"/><w:szCs w:val=\"" + n + "\"/>";
  }
  if (link) p += "<w:u w:val=\"single\"/>";
  return p.empty() ? p : "<w:rPr>" + p + "</w:rPr>";
}

// A text run. Tabs and line ends of the text become Word's tab and line break; other
// control characters, which XML cannot hold, are left out.
std::string TextRun(const DocxItem& item) {
  std::string run = "<w:r>" + RunProperties(item.format, item.link != 0);
  std::string pending;
  auto flush = [&] {
    if (!pending.empty()) run += "<w:t xml:space=\"preserve\">" + Esc(pending) + "</w:t>";
    pending.clear();
  };
  const std::string& s = item.text;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\t') {
      flush();
      run += "<w:tab/>";
    } else if (c == '\r' || c == '\n' || c == '\v' || c == '\f') {
      flush();
      run += "<w:br/>";
      if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else if (c >= 0x20) {
      pending.push_back(s[i]);
    }
  }
  flush();
  return run + "</w:r>";
}

std::string PictureRun(const DocxPicture& pic, const std::string& rel_id, int docpr_id) {
  std::string cx = std::to_string(pic.size.cx), cy = std::to_string(pic.size.cy), id = std::to_string(docpr_id);
  return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
         "<wp:extent cx=\"" +
         cx + "\" cy=\"" + cy +
         "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
         "<wp:docPr id=\"" +
         id + "\" name=\"Picture " + id +
         "\"/>"
         "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"" +
         Esc(pic.file_name) +
         "\"/><pic:cNvPicPr/></pic:nvPicPr>"
         "<pic:blipFill><a:blip r:embed=\"" +
         rel_id +
         "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>"
         "<pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
         cx + "\" cy=\"" + cy +
         "\"/></a:xfrm>"
         "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
         "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

}  // namespace

DocxDocument::DocxDocument() : main_part_("word/document.xml") {
  zip_.Put(kTypesPart, std::string(kXmlDecl) + kNewContentTypes);
  zip_.Put("_rels/.rels", std::string(kXmlDecl) + kNewPackageRels);
  zip_.Put(main_part_, "");
  zip_.Put("word/_rels/document.xml.rels", std::string(kXmlDecl) + kNewDocumentRels);
  zip_.Put("word/styles.xml", std::string(kXmlDecl) + kNewStyles);
  document_ = std::string(kXmlDecl) + "<w:document";
  for (const auto& [prefix, uri] : kOurPrefixes) document_ += std::string(" xmlns:") + prefix + "=\"" + uri + "\"";
  document_ += "><w:body>";
  insert_at_ = document_.size();
  document_ += std::string(kNewSection) + "</w:body></w:document>";
}

Status DocxDocument::Open(std::string_view bytes, DocxDocument* out) {
  if (bytes.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))
    return Status::Error("it is a Word 97-2003 document (.doc); only .docx documents can be extended without Word");
  if (bytes.substr(0, 5) == "{\\rtf") return Status::Error("it is an RTF document, not a .docx document");
  DocxDocument d;
  d.zip_ = ZipArchive();
  Status st = ZipArchive::Read(bytes, &d.zip_);
  if (!st.ok()) return Status::Error("it is not a .docx document. " + st.message());

  // The package's relationships name the main part.
  const ZipEntry* rels = d.zip_.Find("_rels/.rels");
  if (!rels || !d.zip_.Find(kTypesPart)) return Status::Error("it is not a .docx document (no package parts)");
  std::string text;
  st = ZipArchive::Extract(*rels, &text);
  if (!st.ok()) return st;
  d.main_part_.clear();
  XmlScanner rs(text);
  XmlTag t;
  while (rs.Next(&t)) {
    if (t.depth != 1 || t.local != "Relationship" || t.uri != kNsRels) continue;
    const std::string* type = t.Attr("", "Type");
    const std::string* target = t.Attr("", "Target");
    const std::string* mode = t.Attr("", "TargetMode");
    if (type && target && *type == kRelOfficeDocument && !(mode && *mode == "External")) {
      d.main_part_ = *target;
      break;
    }
  }
  if (!rs.error().ok()) return Status::Error("its package relationships are damaged. " + rs.error().message());
  while (!d.main_part_.empty() && d.main_part_[0] == '/') d.main_part_.erase(0, 1);
  const ZipEntry* main = d.main_part_.empty() ? nullptr : d.zip_.Find(d.main_part_);
  if (!main) return Status::Error("it is not a Word document (no main document part)");
  d.main_part_ = main->name;
  st = ZipArchive::Extract(*main, &d.document_);
  if (!st.ok()) return st;
  st = CheckEncoding(d.document_);
  if (!st.ok()) return st;

  // The body's end, its last child (the final section properties go last), the ids and
  // bookmark names in use, and the namespaces in scope inside the body.
  XmlScanner sc(d.document_);
  bool root_ok = false, body_done = false;
  size_t last_child = std::string::npos;
  bool last_is_sect = false;
  int max_w_id = 0, max_docpr = 0;
  while (sc.Next(&t)) {
    if (t.depth == 0 && t.kind != XmlTag::kEnd) {
      root_ok = t.local == "document" && t.uri == kNsW;
      if (!root_ok) return Status::Error("it is not a Word document (its main part is no WordprocessingML document)");
    }
    if (t.kind != XmlTag::kEnd) {
      for (const XmlAttr& a : t.attrs) {
        if (a.local == "id" && a.uri == kNsW) {
          int32_t v = 0;
          if (TryStrToInt(a.value, &v) && v > max_w_id) max_w_id = v;
        }
      }
      if (t.local == "bookmarkStart" && t.uri == kNsW) {
        if (const std::string* name = t.Attr(kNsW, "name")) d.earlier_bookmarks_.insert(UpperCase(*name));
      }
      if (t.local == "docPr") {
        int32_t v = 0;
        if (const std::string* id = t.Attr("", "id"); id && TryStrToInt(*id, &v) && v > max_docpr) max_docpr = v;
      }
    }
    if (body_done) continue;
    if (t.depth == 1 && t.local == "body" && t.uri == kNsW && t.kind != XmlTag::kEnd) {
      for (const auto& [prefix, uri] : kOurPrefixes) {
        if (sc.Lookup(prefix) != uri) d.ns_decls_ += std::string(" xmlns:") + prefix + "=\"" + uri + "\"";
      }
      if (t.kind == XmlTag::kEmpty) {
        d.expand_body_ = true;
        d.insert_at_ = t.end - 2;
        d.body_qname_ = t.prefix.empty() ? t.local : t.prefix + ":" + t.local;
        body_done = true;
      }
    } else if (t.depth == 2 && t.kind != XmlTag::kEnd) {
      last_child = t.begin;
      last_is_sect = t.local == "sectPr" && t.uri == kNsW;
    } else if (t.depth == 1 && t.local == "body" && t.kind == XmlTag::kEnd) {
      d.insert_at_ = last_is_sect ? last_child : t.begin;
      body_done = true;
    }
  }
  if (!sc.error().ok()) return Status::Error("its main part is damaged. " + sc.error().message());
  if (!root_ok || !body_done) return Status::Error("it is not a Word document (no document body)");
  d.next_bookmark_id_ = max_w_id + 1;
  d.next_docpr_id_ = max_docpr + 1;
  *out = std::move(d);
  return Status::Ok();
}

bool DocxDocument::HasEarlierBookmark(std::string_view name) const {
  return earlier_bookmarks_.count(UpperCase(name)) != 0;
}

int DocxDocument::AddLink(const std::string& anchor) {
  links_.push_back(anchor);
  return static_cast<int>(links_.size());
}

Status DocxDocument::AddPicture(std::string_view wmf, const std::string& file_name, int* index) {
  DocxPicture pic;
  Status st = ReadWmfSize(wmf, &pic.size);
  if (!st.ok()) return st;
  pic.size = FitInto(pic.size, kMaxPictureSize);
  pic.data.assign(wmf);
  pic.file_name = file_name;
  pictures_.push_back(std::move(pic));
  *index = static_cast<int>(pictures_.size()) - 1;
  return Status::Ok();
}

Status DocxDocument::Save(std::string* bytes) const {
  ZipArchive zip = zip_;
  std::string folder = PartFolder(main_part_);

  // Relationships of the main part: one image relationship per picture, ids not yet used.
  std::string rels_part = RelsPartOf(main_part_);
  std::string rels = std::string(kXmlDecl) + "<Relationships xmlns=\"" + kNsRels + "\"/>";
  if (const ZipEntry* e = zip.Find(rels_part)) {
    Status st = ZipArchive::Extract(*e, &rels);
    if (!st.ok()) return st;
    rels_part = e->name;
  }
  std::unordered_set<std::string> ids;
  {
    XmlScanner sc(rels);
    XmlTag t;
    while (sc.Next(&t)) {
      if (const std::string* id = t.Attr("", "Id")) ids.insert(*id);
    }
    if (!sc.error().ok()) return Status::Error("The document's relationships are damaged. " + sc.error().message());
  }
  std::vector<std::string> rel_ids;
  std::string new_rels;
  int next_id = 1, next_media = 1;
  for (const DocxPicture& pic : pictures_) {
    std::string id;
    do id = "rId" + std::to_string(next_id++);
    while (ids.count(id));
    ids.insert(id);
    std::string media;
    do media = "media/image" + std::to_string(next_media++) + ".wmf";
    while (zip.Find(folder + media));
    Status st = zip.Put(folder + media, pic.data);
    if (!st.ok()) return st;
    rel_ids.push_back(id);
    new_rels += "<Relationship Id=\"" + id + "\" Type=\"" + kRelImage + "\" Target=\"" + media + "\"/>";
  }
  if (!new_rels.empty()) {
    Status st = AppendToRoot(&rels, [&](const std::string& p) {
      return p.empty() ? new_rels : ReplaceAll(new_rels, "<Relationship ", "<" + p + "Relationship ");
    });
    if (!st.ok()) return Status::Error("The document's relationships are damaged. " + st.message());
    st = zip.Put(rels_part, rels);
    if (!st.ok()) return st;
  }

  // The content type of the pictures.
  if (!pictures_.empty()) {
    const ZipEntry* e = zip.Find(kTypesPart);
    std::string types;
    Status st = e ? ZipArchive::Extract(*e, &types) : Status::Error("no content types");
    if (!st.ok()) return st;
    bool have_wmf = false;
    XmlScanner sc(types);
    XmlTag t;
    while (sc.Next(&t)) {
      const std::string* ext = t.Attr("", "Extension");
      if (t.local == "Default" && t.uri == kNsTypes && ext && SameText(*ext, "wmf")) have_wmf = true;
    }
    if (!sc.error().ok()) return Status::Error("The document's content types are damaged. " + sc.error().message());
    if (!have_wmf) {
      st = AppendToRoot(&types, [](const std::string& p) {
        return "<" + p + "Default Extension=\"wmf\" ContentType=\"image/x-wmf\"/>";
      });
      if (!st.ok()) return Status::Error("The document's content types are damaged. " + st.message());
      st = zip.Put(e->name, types);
      if (!st.ok()) return st;
    }
  }

  std::string doc = document_;
  std::string paras;
  int docpr = next_docpr_id_;
  for (const DocxParagraph& p : paragraphs_) {
    paras += "<w:p" + ns_decls_ + ">";
    int open_link = 0;
    for (const DocxItem& item : p.items) {
      int link = item.kind == DocxItem::kText ? item.link : 0;
      if (link != open_link) {
        if (open_link) paras += "</w:hyperlink>";
        if (link) paras += "<w:hyperlink w:anchor=\"" + Esc(LinkAnchor(link)) + "\" w:history=\"1\">";
        open_link = link;
      }
      switch (item.kind) {
        case DocxItem::kText: paras += TextRun(item); break;
        case DocxItem::kPageBreak: paras += "<w:r><w:br w:type=\"page\"/></w:r>"; break;
        case DocxItem::kBookmark: {
          std::string id = std::to_string(item.id);
          paras += "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + Esc(item.text) + "\"/><w:bookmarkEnd w:id=\"" +
                   id + "\"/>";
          break;
        }
        case DocxItem::kPicture:
          paras += PictureRun(pictures_[static_cast<size_t>(item.id)], rel_ids[static_cast<size_t>(item.id)], docpr++);
          break;
      }
    }
    if (open_link) paras += "</w:hyperlink>";
    paras += "</w:p>";
  }
  if (expand_body_) {
    doc.replace(insert_at_, 2, ">" + paras + "</" + body_qname_ + ">");  // the "/>" of "<w:body/>"
  } else {
    doc.insert(insert_at_, paras);
  }
  Status st = zip.Put(main_part_, doc);
  if (!st.ok()) return st;
  return zip.Write(bytes);
}

}  // namespace talvo::word
