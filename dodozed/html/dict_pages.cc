// The dictionary pages (by name, by type, performer list) and the document reference list.
#include <algorithm>

#include "common/format.h"
#include "common/text.h"
#include "dodozed/html/html_export.h"

namespace talvo::html {

namespace {

// Groups that never appear in an occurrence list.
bool LeftOut(uint16_t group) {
  switch (group) {
    case 10: case 16: case 17: case 49: case 156: case 166: case 169:
    case 970: case 971: case 980: case 981: case 982: case 985:
      return true;
    default:
      return false;
  }
}

const char kSectionEnd[] = "</ul>\r\n<p><a href=\"#__TOP\" target=\"_self\">Back to top</a></p>\r\n<hr>";

}  // namespace

const std::vector<TypeLevel>& TypeOrder() {
  static const std::vector<TypeLevel> order = [] {
    std::vector<TypeLevel> v;
    auto add = [&](int level, std::initializer_list<int> codes) {
      for (int c : codes) v.push_back({static_cast<uint16_t>(c), level});
    };
    add(1, {161, 162, 163, 341, 155});
    add(2, {351, 164, 156, 157, 160, 165, 166, 168, 169, 344, 180, 181, 182, 183, 184, 342, 343, 208, 209,
            210, 350, 150, 153, 154, 10, 11, 12, 13, 14, 15});
    add(9, {16, 17});
    add(2, {18, 19, 20, 22, 23, 24, 26, 27, 28, 29, 43, 44, 45, 49, 901, 50, 903, 904, 60, 61, 62, 63, 64, 65,
            66, 67, 68, 70, 352, 80, 81, 82, 87, 91, 92, 93, 94, 95});
    add(9, {100, 101, 110, 970, 971, 950, 980});
    add(2, {981, 982, 985, 910, 911, 189});
    return v;
  }();
  return order;
}

void SiteExporter::ListDefRefs(int n, Lines& list, int* defs, int* refs) {
  list.clear();
  PageText lines(true);
  ListDefRefs(n, lines, defs, refs);
  lines.AppendTo(&list);
}

void SiteExporter::ListDefRefs(int n, PageText& list, int* defs, int* refs) {
  *defs = *refs = 0;
  const SiteName& name = m_.GetName(n);
  // Links lead to the name's anchor on the diagram page; the target is URL-encoded.
  anchor_.assign("#");
  AppendUrlEncoded(&anchor_, name.Name);
  for (int e = name.FirstEntry; e < name.FirstEntry + name.EntryCount; ++e) {
    if (e < 1 || e > static_cast<int>(m_.DefRefs.size())) break;
    const SiteDefRef& r = m_.DefRefs[e - 1];
    bool def = r.DefRefClass <= 15;
    if (LeftOut(r.Group)) continue;
    int pos = m_.FindDiagram(r.DiagrISN);
    if (!pos) continue;
    const SiteDiagram& d = m_.GetDiagram(pos);
    list.Put(def ? "<li><b>DEF</b> in <a href=\"" : "<li><b>&nbsp;&nbsp;REF</b> in <a href=\"").Put(dgrs_link_);
    PutPageFile(list, r.DiagrISN);
    list.Put(anchor_).Put("\"><i>");
    list.Html(types_.LongTypeName(d.DiagramType, d.SubType));
    list.Put(" ").Html(d.Name).Put("</i></a> as <i>");
    list.Html(types_.ObjectTypeName(r.Group));
    list.Put("</i> (").Num(static_cast<int>(r.Count)).Line(" times)</li>");
    if (def) ++*defs;
    else ++*refs;
  }
}

namespace {

// The heading of a name's occurrence list.
void PutNameHeading(PageText& page, const std::string& name, int defs, int refs) {
  page.Put("<h2><a name=\"").Attr(name).Put("\"></a>").Html(name).Put(" <i>(").Num(defs);
  page.Put(" definition(s), ").Num(refs).Line(" reference(s))</i></h2>\r\n<ul>");
}

}  // namespace

void SiteExporter::BuildByName(Lines& A, Lines& B) {
  PageText a(true), b(true);
  BuildByName(a, b);
  a.AppendTo(&A);
  b.AppendTo(&B);
}

void SiteExporter::BuildByName(PageText& A, PageText& B) {
  A.Line("<a name=\"__TOP\"></a>");
  A.Line("<h1>Dictionary&nbsp;by&nbsp;Name</h1>\r\n<hr>");
  const size_t letter_bar = A.size();  // filled in once the letters with names are known
  A.Line("<h2>Names</h2>\r\n<ul>");
  B.Line("<h2>Name Definitions/References</h2>");
  bool has_heading[256] = {};
  unsigned char last = 64;
  PageText lines(B.keeps_lines());
  for (int n = 1; n <= m_.NameCount(); ++n) {
    int defs, refs;
    lines.Clear();
    ListDefRefs(n, lines, &defs, &refs);
    if (defs == 0 && refs == 0) continue;
    const std::string& name = m_.GetName(n).Name;
    // A name without text has no initial and gets no heading.
    if (!name.empty()) {
      unsigned char c = static_cast<unsigned char>(name[0]);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      if (c != last && c >= 'A') {
        last = c;
        const std::string_view letter(reinterpret_cast<const char*>(&c), 1);
        A.Put("<h2><a name=\"~").Attr(letter).Put("\">").Html(letter).Line("</a></h2>");
        has_heading[c] = true;
      }
    }
    A.Put("<li><a href=\"#").Url(name).Put("\" target=\"_self\">").Html(name).Put("</a> (").Num(defs);
    A.Put(" definition(s), ").Num(refs).Line(" reference(s))</li>");
    PutNameHeading(B, name, defs, refs);
    B.Append(lines);
    B.Line(kSectionEnd);
  }
  // Letters without names are shown but not linked: their anchors do not exist on the page.
  std::string bar = "<p><b>Letters:</b> ";
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (has_heading[static_cast<unsigned char>(c)])
      bar += std::string("<a href=\"#~") + c + "\" target=\"_self\">" + c + "</a> ";
    else
      bar += std::string("<span class=\"noletter\">") + c + "</span> ";
  }
  A.InsertLine(letter_bar, bar + "</p>");
  A.Line("</ul>\r\n<br><hr><hr>");
}

void SiteExporter::NamesOfType(uint16_t code, Lines& names) {
  std::vector<const std::string*> found;
  NamesOfType(code, &found);
  names.clear();
  for (const std::string* s : found) names.push_back(*s);
}

void SiteExporter::NamesOfType(uint16_t code, std::vector<const std::string*>* names) {
  names->clear();
  if (!groups_built_) {
    // Only the groups that occur: a table of every possible group costs more than a small export.
    entries_by_group_.clear();
    for (int e = 1; e <= static_cast<int>(m_.DefRefs.size()); ++e) entries_by_group_[m_.DefRefs[e - 1].Group].push_back(e);
    listed_.assign(m_.NameCount() + 1, false);
    groups_built_ = true;
  }
  int last = -1;
  auto group = entries_by_group_.find(code);
  if (group == entries_by_group_.end()) return;
  for (int e : group->second) {
    const SiteDefRef& r = m_.DefRefs[e - 1];
    if (r.NameNum == last) continue;
    last = r.NameNum;
    if (r.NameNum < 1 || r.NameNum > m_.NameCount()) continue;  // occurrences before any name
    names->push_back(&m_.GetNameByISN(m_.GetName(r.NameNum).ISN));
    listed_[r.NameNum] = true;
  }
}

void SiteExporter::ListType(uint16_t code, Lines& A, Lines& B) {
  PageText a(true), b(true);
  ListType(code, a, b);
  a.AppendTo(&A);
  b.AppendTo(&B);
}

void SiteExporter::ListType(uint16_t code, PageText& A, PageText& B) {
  std::vector<const std::string*>& names = type_names_;
  NamesOfType(code, &names);
  if (names.empty()) return;
  const std::string t = types_.ObjectTypeName(code);
  const int k = static_cast<int>(names.size());
  A.Put("<li><a href=\"#~").Url(t).Put("\" target=\"_self\">").Html(t).Put("</a> (").Num(k).Line(" name(s))</li>");
  B.Line("");
  B.Put("<h2><a name=\"~").Attr(t).Put("\"></a>Names of the type <i>").Html(t).Put("</i> (").Num(k);
  B.Line(" name(s))</h2>\r\n<ul>");
  for (const std::string* s : names) B.Put("<li><a href=\"#").Url(*s).Put("\" target=\"_self\">").Html(*s).Line("</a></li>");
  B.Line(kSectionEnd);
}

void SiteExporter::BuildByType(Lines& A, Lines& B, int mode, Lines& C) {
  PageText a(true), b(true), c(true);
  BuildByType(a, b, mode, c);
  a.AppendTo(&A);
  b.AppendTo(&B);
  c.AppendTo(&C);
}

void SiteExporter::BuildByType(PageText& A, PageText& B, int mode, PageText& C) {
  NamesOfType(0xFFFF, &type_names_);  // builds the group index
  listed_.assign(m_.NameCount() + 1, false);
  A.Line("<a name=\"__TOP\"></a>");
  A.Line(mode == 1 ? "<h1>Performer&nbsp;List</h1>\r\n<hr>" : "<h1>Dictionary&nbsp;by&nbsp;Type</h1>\r\n<hr>");
  A.Line("<h2>Types</h2>\r\n<ul>");
  B.Line("<h2>Names by type</h2>");
  C.Line("<h2>Name Definitions/References</h2>");
  for (const TypeLevel& t : TypeOrder())
    if (t.level <= mode) ListType(t.code, A, B);
  PageText lines(C.keeps_lines());
  for (int n = 1; n <= m_.NameCount(); ++n) {
    if (!listed_[n]) continue;
    int defs, refs;
    lines.Clear();
    ListDefRefs(n, lines, &defs, &refs);
    PutNameHeading(C, m_.GetName(n).Name, defs, refs);
    C.Append(lines);
    C.Line(kSectionEnd);
  }
  A.Line("</ul>\r\n<br><hr><hr>");
  B.Line("<hr>");
  C.Line("");
}

void SiteExporter::ListDocRefs(Lines& list) {
  // Built afresh for every export, so a second export does not list the references twice.
  struct DocRef {
    int32_t NameNum, DiagrISN;
    uint32_t Count;
    uint16_t RefClass;
  };
  std::vector<DocRef> refs;
  for (const SiteDefRef& r : m_.DefRefs) {
    if (r.Group != 165 || r.DefRefClass < 16) continue;
    int pos = m_.FindDiagram(r.DiagrISN);
    if (!pos || m_.GetDiagram(pos).DiagramType != 14) continue;
    if (r.NameNum < 1 || r.NameNum > m_.NameCount()) continue;
    const std::string& name = m_.GetName(r.NameNum).Name;
    uint16_t cls = 6;
    if (StartsText("VD", name)) cls = 1;
    else if (StartsText("AR", name) || StartsText("QR", name) || StartsText("QSV", name) || StartsText("SN", name))
      cls = 2;
    refs.push_back({r.NameNum, r.DiagrISN, r.Count, cls});
  }
  list.clear();
  for (const DocRef& d : refs) {
    list.push_back(m_.GetName(d.NameNum).Name);
    int pos = m_.FindDiagram(d.DiagrISN);
    std::string line = Fmt("%d:%d:%d", d.DiagrISN, static_cast<int>(d.Count), static_cast<int>(d.RefClass));
    line += pos ? Fmt("(%d)", static_cast<int>(m_.GetDiagram(pos).DiagramType)) : std::string(" *********!!!");
    list.push_back(line);
  }
}

}  // namespace talvo::html
