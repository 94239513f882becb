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

int SiteExporter::EntryDiagram(int e) {
  if (entry_diagrams_.size() != m_.DefRefs.size() || diagram_texts_.size() != static_cast<size_t>(m_.Count())) {
    // Every page lists the same occurrences: each one's diagram is looked up once per export,
    // and each diagram's link and name are made once.
    entry_diagrams_.resize(m_.DefRefs.size());
    for (size_t i = 0; i < m_.DefRefs.size(); ++i) entry_diagrams_[i] = m_.FindDiagram(m_.DefRefs[i].DiagrISN);
    diagram_texts_.assign(static_cast<size_t>(m_.Count()), DiagramTexts());
    PageText text;
    for (int pos = 1; pos <= m_.Count(); ++pos) {
      const SiteDiagram& d = m_.GetDiagram(pos);
      DiagramTexts& t = diagram_texts_[pos - 1];
      text.Clear();
      text.Put(dgrs_link_);
      PutPageFile(text, d.ISN);
      t.link = text.text();
      t.name = EscapeHtml(d.Name);
      // A type whose look-up shows a message is looked up for every line, as before.
      if (types_.Known(d.DiagramType, d.SubType)) {
        text.Clear();
        text.Put("\"><i>").Html(types_.LongTypeName(d.DiagramType, d.SubType)).Put(" ").Put(t.name);
        t.middle = text.Put("</i></a> as <i>").text();
      }
    }
  }
  return entry_diagrams_[e - 1];
}

void SiteExporter::CountDefRefs(int n, int* defs, int* refs) {
  *defs = *refs = 0;
  const SiteName& name = m_.GetName(n);
  for (int e = name.FirstEntry; e < name.FirstEntry + name.EntryCount; ++e) {
    if (e < 1 || e > static_cast<int>(m_.DefRefs.size())) break;
    const SiteDefRef& r = m_.DefRefs[e - 1];
    if (LeftOut(r.Group) || !EntryDiagram(e)) continue;
    if (r.DefRefClass <= 15) ++*defs;
    else ++*refs;
  }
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
    int pos = EntryDiagram(e);
    if (!pos) continue;
    const SiteDiagram& d = m_.GetDiagram(pos);
    // The diagram found has the occurrence's ISN: its texts are the ones made for it.
    const DiagramTexts& t = diagram_texts_[pos - 1];
    list.Put(def ? "<li><b>DEF</b> in <a href=\"" : "<li><b>&nbsp;&nbsp;REF</b> in <a href=\"");
    list.Put(t.link).Put(anchor_);
    if (!t.middle.empty()) {
      list.Put(t.middle);
    } else {
      list.Put("\"><i>").Html(types_.LongTypeName(d.DiagramType, d.SubType));
      list.Put(" ").Put(t.name).Put("</i></a> as <i>");
    }
    if (types_.KnownObject(r.Group)) {
      std::string& group = group_texts_[r.Group];
      if (group.empty()) {
        AppendEscapedHtml(&group, types_.ObjectTypeName(r.Group));
        group += "</i> (";
      }
      list.Put(group);
    } else {
      list.Html(types_.ObjectTypeName(r.Group)).Put("</i> (");
    }
    list.Num(static_cast<int>(r.Count)).Line(" times)</li>");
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

// The letter under which a name is listed (its initial, upper case), or 0 for none.
unsigned char Initial(const std::string& name) {
  // A name without text has no initial and gets no heading.
  if (name.empty()) return 0;
  unsigned char c = static_cast<unsigned char>(name[0]);
  if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
  return c;
}

}  // namespace

void SiteExporter::BuildByName(Lines& A, Lines& B) {
  PageText a(true), b(true);
  BuildByName(a, b);
  a.AppendTo(&A);
  b.AppendTo(&B);
}

void SiteExporter::BuildByName(PageText& A, PageText& B) {
  // The index (A) comes whole before the occurrence lists (B), so both may go to one page text
  // that is written as it grows. The counts come first: the letter bar at the top shows which
  // letters have names.
  std::vector<int>& counts = name_counts_;  // definitions and references of name n at 2n, 2n + 1
  counts.assign(2 * (static_cast<size_t>(m_.NameCount()) + 1), 0);
  bool has_heading[256] = {};
  unsigned char last = 64;
  for (int n = 1; n <= m_.NameCount(); ++n) {
    CountDefRefs(n, &counts[2 * n], &counts[2 * n + 1]);
    if (counts[2 * n] == 0 && counts[2 * n + 1] == 0) continue;
    unsigned char c = Initial(m_.GetName(n).Name);
    if (c && c != last && c >= 'A') {
      last = c;
      has_heading[c] = true;
    }
  }
  A.Line("<a name=\"__TOP\"></a>");
  A.Line("<h1>Dictionary&nbsp;by&nbsp;Name</h1>\r\n<hr>");
  // Letters without names are shown but not linked: their anchors do not exist on the page.
  A.Put("<p><b>Letters:</b> ");
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string_view letter(&c, 1);
    if (has_heading[static_cast<unsigned char>(c)])
      A.Put("<a href=\"#~").Put(letter).Put("\" target=\"_self\">").Put(letter).Put("</a> ");
    else
      A.Put("<span class=\"noletter\">").Put(letter).Put("</span> ");
  }
  A.Line("</p>");
  A.Line("<h2>Names</h2>\r\n<ul>");
  last = 64;
  for (int n = 1; n <= m_.NameCount(); ++n) {
    const int defs = counts[2 * n], refs = counts[2 * n + 1];
    if (defs == 0 && refs == 0) continue;
    const std::string& name = m_.GetName(n).Name;
    unsigned char c = Initial(name);
    if (c && c != last && c >= 'A') {
      last = c;
      const std::string_view letter(reinterpret_cast<const char*>(&c), 1);
      A.Put("<h2><a name=\"~").Attr(letter).Put("\">").Html(letter).Line("</a></h2>");
    }
    A.Put("<li><a href=\"#").Url(name).Put("\" target=\"_self\">").Html(name).Put("</a> (").Num(defs);
    A.Put(" definition(s), ").Num(refs).Line(" reference(s))</li>");
  }
  A.Line("</ul>\r\n<br><hr><hr>");

  B.Line("<h2>Name Definitions/References</h2>");
  for (int n = 1; n <= m_.NameCount(); ++n) {
    const int defs = counts[2 * n], refs = counts[2 * n + 1];
    if (defs == 0 && refs == 0) continue;
    PutNameHeading(B, m_.GetName(n).Name, defs, refs);
    int listed_defs, listed_refs;
    ListDefRefs(n, B, &listed_defs, &listed_refs);
    B.Line(kSectionEnd);
  }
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
  PutTypeItem(A, t, static_cast<int>(names.size()));
  PutTypeList(B, t, names);
}

void SiteExporter::PutTypeItem(PageText& A, const std::string& t, int k) {
  A.Put("<li><a href=\"#~").Url(t).Put("\" target=\"_self\">").Html(t).Put("</a> (").Num(k).Line(" name(s))</li>");
}

void SiteExporter::PutTypeList(PageText& B, const std::string& t, const std::vector<const std::string*>& names) {
  B.Line("");
  B.Put("<h2><a name=\"~").Attr(t).Put("\"></a>Names of the type <i>").Html(t).Put("</i> (");
  B.Num(static_cast<int>(names.size())).Line(" name(s))</h2>\r\n<ul>");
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
  // A, then B, then C, each whole before the next: all three may be one page text.
  NamesOfType(0xFFFF, &type_names_);  // builds the group index
  listed_.assign(m_.NameCount() + 1, false);
  struct TypeList {
    std::string text;
    size_t from, to;  // its names in `names`
  };
  std::vector<TypeList> types;
  std::vector<const std::string*> names;
  for (const TypeLevel& t : TypeOrder()) {
    if (t.level > mode) continue;
    NamesOfType(t.code, &type_names_);
    if (type_names_.empty()) continue;
    types.push_back({types_.ObjectTypeName(t.code), names.size(), names.size() + type_names_.size()});
    names.insert(names.end(), type_names_.begin(), type_names_.end());
  }
  A.Line("<a name=\"__TOP\"></a>");
  A.Line(mode == 1 ? "<h1>Performer&nbsp;List</h1>\r\n<hr>" : "<h1>Dictionary&nbsp;by&nbsp;Type</h1>\r\n<hr>");
  A.Line("<h2>Types</h2>\r\n<ul>");
  for (const TypeList& t : types) PutTypeItem(A, t.text, static_cast<int>(t.to - t.from));
  A.Line("</ul>\r\n<br><hr><hr>");

  B.Line("<h2>Names by type</h2>");
  for (const TypeList& t : types) {
    type_names_.assign(names.begin() + t.from, names.begin() + t.to);
    PutTypeList(B, t.text, type_names_);
  }
  B.Line("<hr>");

  C.Line("<h2>Name Definitions/References</h2>");
  for (int n = 1; n <= m_.NameCount(); ++n) {
    if (!listed_[n]) continue;
    int defs, refs;
    CountDefRefs(n, &defs, &refs);
    PutNameHeading(C, m_.GetName(n).Name, defs, refs);
    ListDefRefs(n, C, &defs, &refs);
    C.Line(kSectionEnd);
  }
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
