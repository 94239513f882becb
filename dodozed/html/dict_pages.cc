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
  *defs = *refs = 0;
  const SiteName& name = m_.GetName(n);
  // Links lead to the name's anchor on the diagram page; the target is URL-encoded.
  const std::string dgrs = "../" + UrlEncode(s_.dgrs, true) + "/", anchor = "#" + UrlEncode(name.Name);
  for (int e = name.FirstEntry; e < name.FirstEntry + name.EntryCount; ++e) {
    if (e < 1 || e > static_cast<int>(m_.DefRefs.size())) break;
    const SiteDefRef& r = m_.DefRefs[e - 1];
    bool def = r.DefRefClass <= 15;
    if (LeftOut(r.Group)) continue;
    int pos = m_.FindDiagram(r.DiagrISN);
    if (!pos) continue;
    const SiteDiagram& d = m_.GetDiagram(pos);
    list.push_back(Fmt("<li><b>%0:s</b> in <a href=\"%4:s\"><i>%1:s %2:s</i></a> as <i>%3:s</i> (%5:d times)</li>",
                       def ? "DEF" : "&nbsp;&nbsp;REF", EscapeHtml(types_.LongTypeName(d.DiagramType, d.SubType)),
                       EscapeHtml(d.Name), EscapeHtml(types_.ObjectTypeName(r.Group)),
                       dgrs + UrlEncode(Fmt("%6d.", r.DiagrISN) + s_.ext) + anchor, static_cast<int>(r.Count)));
    if (def) ++*defs;
    else ++*refs;
  }
}

void SiteExporter::BuildByName(Lines& A, Lines& B) {
  A.push_back("<a name=\"__TOP\"></a>");
  A.push_back("<h1>Dictionary&nbsp;by&nbsp;Name</h1>\r\n<hr>");
  const size_t letter_bar = A.size();
  A.push_back("");
  A.push_back("<h2>Names</h2>\r\n<ul>");
  B.push_back("<h2>Name Definitions/References</h2>");
  bool has_heading[256] = {};
  unsigned char last = 64;
  Lines lines;
  for (int n = 1; n <= m_.NameCount(); ++n) {
    int defs, refs;
    ListDefRefs(n, lines, &defs, &refs);
    if (defs == 0 && refs == 0) continue;
    const std::string& name = m_.GetName(n).Name;
    // A name without text has no initial and gets no heading.
    if (!name.empty()) {
      unsigned char c = static_cast<unsigned char>(name[0]);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
      if (c != last && c >= 'A') {
        last = c;
        std::string s = EscapeHtml(std::string(1, static_cast<char>(c)));
        A.push_back("<h2><a name=\"~" + EscapeAttr(std::string(1, static_cast<char>(c))) + "\">" + s + "</a></h2>");
        has_heading[c] = true;
      }
    }
    const std::string anchor = EscapeAttr(name), text = EscapeHtml(name);
    A.push_back(Fmt("<li><a href=\"#%0:s\" target=\"_self\">%1:s</a> (%2:d definition(s), %3:d reference(s))</li>",
                    UrlEncode(name), text, defs, refs));
    B.push_back(Fmt("<h2><a name=\"%0:s\"></a>%1:s <i>(%2:d definition(s), %3:d reference(s))</i></h2>\r\n<ul>",
                    anchor, text, defs, refs));
    B.insert(B.end(), lines.begin(), lines.end());
    B.push_back(kSectionEnd);
  }
  // Letters without names are shown but not linked: their anchors do not exist on the page.
  std::string bar = "<p><b>Letters:</b> ";
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (has_heading[static_cast<unsigned char>(c)])
      bar += std::string("<a href=\"#~") + c + "\" target=\"_self\">" + c + "</a> ";
    else
      bar += std::string("<span class=\"noletter\">") + c + "</span> ";
  }
  A[letter_bar] = bar + "</p>";
  A.push_back("</ul>\r\n<br><hr><hr>");
}

void SiteExporter::NamesOfType(uint16_t code, Lines& names) {
  names.clear();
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
    names.push_back(m_.GetNameByISN(m_.GetName(r.NameNum).ISN));
    listed_[r.NameNum] = true;
  }
}

void SiteExporter::ListType(uint16_t code, Lines& A, Lines& B) {
  Lines names;
  NamesOfType(code, names);
  if (names.empty()) return;
  const std::string t = types_.ObjectTypeName(code);
  const int k = static_cast<int>(names.size());
  A.push_back(Fmt("<li><a href=\"#~%s\" target=\"_self\">%s</a> (%d name(s))</li>", UrlEncode(t), EscapeHtml(t), k));
  B.push_back("");
  B.push_back(Fmt("<h2><a name=\"~%s\"></a>Names of the type <i>%s</i> (%d name(s))</h2>\r\n<ul>", EscapeAttr(t),
                  EscapeHtml(t), k));
  for (const std::string& s : names)
    B.push_back(Fmt("<li><a href=\"#%s\" target=\"_self\">%s</a></li>", UrlEncode(s), EscapeHtml(s)));
  B.push_back(kSectionEnd);
}

void SiteExporter::BuildByType(Lines& A, Lines& B, int mode, Lines& C) {
  Lines none;
  NamesOfType(0xFFFF, none);  // builds the group index
  listed_.assign(m_.NameCount() + 1, false);
  A.push_back("<a name=\"__TOP\"></a>");
  A.push_back(mode == 1 ? "<h1>Performer&nbsp;List</h1>\r\n<hr>" : "<h1>Dictionary&nbsp;by&nbsp;Type</h1>\r\n<hr>");
  A.push_back("<h2>Types</h2>\r\n<ul>");
  B.push_back("<h2>Names by type</h2>");
  C.push_back("<h2>Name Definitions/References</h2>");
  for (const TypeLevel& t : TypeOrder())
    if (t.level <= mode) ListType(t.code, A, B);
  Lines lines;
  for (int n = 1; n <= m_.NameCount(); ++n) {
    if (!listed_[n]) continue;
    int defs, refs;
    ListDefRefs(n, lines, &defs, &refs);
    const std::string& name = m_.GetName(n).Name;
    C.push_back(Fmt("<h2><a name=\"%0:s\"></a>%1:s <i>(%2:d definition(s), %3:d reference(s))</i></h2>\r\n<ul>",
                    EscapeAttr(name), EscapeHtml(name), defs, refs));
    C.insert(C.end(), lines.begin(), lines.end());
    C.push_back(kSectionEnd);
  }
  A.push_back("</ul>\r\n<br><hr><hr>");
  B.push_back("<hr>");
  C.push_back("");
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
