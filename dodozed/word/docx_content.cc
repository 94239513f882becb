// The XML of the content appended to a document: text runs with their formatting, links,
// bookmarks, pictures, headings, and the table of contents.
#include "dodozed/word/docx.h"
#include "dodozed/word/xml.h"

namespace talvo::word {

namespace {

const char kHyperlinkColor[] = "0563C1";

std::string Attr(const char* name, const std::string& value) { return std::string(" ") + name + "=\"" + value + "\""; }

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
    if (!pending.empty()) run += "<w:t xml:space=\"preserve\">" + XmlText(pending) + "</w:t>";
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

std::string PictureRun(const DocxPicture& pic, const std::string& description, const std::string& rel_id,
                       uint64_t docpr_id) {
  std::string cx = std::to_string(pic.size.cx), cy = std::to_string(pic.size.cy), id = std::to_string(docpr_id);
  return "<w:r><w:drawing><wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"
         "<wp:extent cx=\"" +
         cx + "\" cy=\"" + cy +
         "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>"
         "<wp:docPr id=\"" +
         id + "\" name=\"Picture " + id + "\"" + (description.empty() ? "" : Attr("descr", XmlLine(description))) +
         "/>"
         "<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect=\"1\"/></wp:cNvGraphicFramePr>"
         "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"" +
         XmlText(pic.file_name) +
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

std::string DocxDocument::ParagraphXml(const DocxParagraph& p, const std::unordered_map<int, std::string>& style_ids,
                                       const std::vector<std::string>& picture_rels, uint64_t* docpr) const {
  if (p.items.size() == 1 && p.items[0].kind == DocxItem::kContents) return ContentsXml(style_ids);
  std::string out = "<w:p" + ns_decls_ + ">";
  if (p.heading) {
    auto it = style_ids.find(p.heading);
    if (it != style_ids.end()) out += "<w:pPr><w:pStyle w:val=\"" + XmlEscape(it->second) + "\"/></w:pPr>";
  }
  bool toc_mark = !p.toc_bookmark.empty();
  int open_link = 0;
  for (const DocxItem& item : p.items) {
    int link = item.kind == DocxItem::kText ? item.link : 0;
    if (link != open_link) {
      if (open_link) out += "</w:hyperlink>";
      if (link) out += "<w:hyperlink w:anchor=\"" + XmlText(LinkAnchor(link)) + "\" w:history=\"1\">";
      open_link = link;
    }
    if (toc_mark && item.kind == DocxItem::kText) {
      // The heading's own bookmark spans its text, after any page break before it.
      out += "<w:bookmarkStart w:id=\"" + std::to_string(p.toc_bookmark_id) + "\" w:name=\"" + p.toc_bookmark + "\"/>";
      toc_mark = false;
    }
    switch (item.kind) {
      case DocxItem::kText: out += TextRun(item); break;
      case DocxItem::kPageBreak: out += "<w:r><w:br w:type=\"page\"/></w:r>"; break;
      case DocxItem::kBookmark: {
        std::string id = std::to_string(item.id);
        out += "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + XmlText(item.text) + "\"/><w:bookmarkEnd w:id=\"" + id +
               "\"/>";
        break;
      }
      case DocxItem::kPicture:
        out += PictureRun(pictures_[item.id], item.text, picture_rels[item.id], (*docpr)++);
        break;
      case DocxItem::kContents: break;  // alone in its paragraph only
    }
  }
  if (open_link) out += "</w:hyperlink>";
  if (!p.toc_bookmark.empty()) {
    std::string id = std::to_string(p.toc_bookmark_id);
    if (toc_mark) out += "<w:bookmarkStart w:id=\"" + id + "\" w:name=\"" + p.toc_bookmark + "\"/>";
    out += "<w:bookmarkEnd w:id=\"" + id + "\"/>";
  }
  return out + "</w:p>";
}

// The table of contents: a field that Word fills in anew when it opens the document; until
// then, and for readers that leave fields as they are, it shows the appended headings, each a
// link to its heading. Page numbers come with Word's update (only a layout knows them).
std::string DocxDocument::ContentsXml(const std::unordered_map<int, std::string>& style_ids) const {
  const char kBegin[] =
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
      "<w:r><w:instrText xml:space=\"preserve\"> TOC \\o \"1-2\" \\h \\z \\u </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
  std::string tab = "<w:tabs><w:tab w:val=\"right\" w:leader=\"dot\" w:pos=\"" + std::to_string(page_.width) +
                    "\"/></w:tabs>";
  std::string out;
  bool begun = false;
  for (const DocxParagraph& p : paragraphs_) {
    if (!p.heading || p.toc_bookmark.empty()) continue;
    std::string text;
    for (const DocxItem& item : p.items) {
      if (item.kind == DocxItem::kText) text += item.text;
    }
    auto style = style_ids.find(10 + p.heading);
    out += "<w:p" + ns_decls_ + "><w:pPr>" +
           (style == style_ids.end() ? "" : "<w:pStyle w:val=\"" + XmlEscape(style->second) + "\"/>") + tab +
           "</w:pPr>";
    if (!begun) out += kBegin;
    begun = true;
    out += "<w:hyperlink w:anchor=\"" + p.toc_bookmark + "\" w:history=\"1\"><w:r><w:t xml:space=\"preserve\">" +
           XmlLine(text) + "</w:t></w:r></w:hyperlink></w:p>";
  }
  if (!begun) return "<w:p" + ns_decls_ + ">" + kBegin + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
  return out + "<w:p" + ns_decls_ + "><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
}

}  // namespace talvo::word
