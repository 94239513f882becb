// The scripts the export writes beside the assets: the search index that the menu bar's search
// box loads, and the legend of the tree's type codes.
//
// Both are plain script calls with arrays, one entry per line, so that a browser reads them
// from the file system without a server, and the index of a large model stays small: a diagram
// is its ISN, its names and the number of its type, a name or type is its text; the pages and
// anchors to open follow from them as they do on the pages themselves.
#include <map>
#include <set>

#include "common/text.h"
#include "dodozed/html/html_export.h"

namespace talvo::html {

const std::string& SiteExporter::SeenShortType(const SiteDiagram& d) {
  const int key = d.DiagramType * 256 + d.SubType;
  auto it = short_seen_.find(key);
  if (it == short_seen_.end()) it = short_seen_.emplace(key, types_.ShortTypeName(d.DiagramType, d.SubType)).first;
  return it->second;
}

const std::string& SiteExporter::SeenLongType(const SiteDiagram& d) {
  const int key = d.DiagramType * 256 + d.SubType;
  auto it = long_seen_.find(key);
  if (it == long_seen_.end()) it = long_seen_.emplace(key, types_.LongTypeName(d.DiagramType, d.SubType)).first;
  return it->second;
}

namespace {

void PutString(PageText& page, std::string_view s) { page.Put("\"").Put(EscapeJs(s)).Put("\""); }

}  // namespace

void SiteExporter::BuildSearchIndex(PageText& page) {
  page.Line("/* Search index of the site: diagrams, object types and names. */");
  page.Line("siteSearchIndex({");
  page.Put("dgrs: ");
  PutString(page, dgrs_link_);
  page.Put(", ext: ");
  PutString(page, ext_link_);
  page.Line(",");

  // The diagram types in order of their first diagram; each diagram names its type by number.
  std::map<int, int> type_numbers;
  std::vector<const SiteDiagram*> type_of_number;
  for (const SiteDiagram& d : m_.Diagrams) {
    auto [it, added] = type_numbers.emplace(d.DiagramType * 256 + d.SubType, static_cast<int>(type_of_number.size()));
    if (added) type_of_number.push_back(&d);
  }
  page.Line("dtypes: [");
  for (const SiteDiagram* d : type_of_number) {
    PutString(page, SeenShortType(*d));
    page.Put(", ");
    PutString(page, SeenLongType(*d));
    page.Line(",");
  }
  page.Line("],");

  page.Line("diagrams: [");
  for (const SiteDiagram& d : m_.Diagrams) {
    page.Num(d.ISN).Put(", ");
    PutString(page, d.Name);
    page.Put(", ");
    PutString(page, d.AltName);
    page.Put(", ").Num(type_numbers[d.DiagramType * 256 + d.SubType]).Line(",");
  }
  page.Line("],");

  // The object types that have a section on the by-type page.
  page.Line("types: [");
  std::vector<const std::string*> names;
  for (const TypeLevel& t : TypeOrder()) {
    if (t.level > 2) continue;
    NamesOfType(t.code, &names);
    if (names.empty()) continue;
    PutString(page, types_.ObjectTypeName(t.code));
    page.Line(",");
  }
  page.Line("],");

  // The names that the by-name pages list.
  page.Line("names: [");
  for (int n = 1; n <= m_.NameCount(); ++n) {
    int defs, refs;
    CountDefRefs(n, &defs, &refs);
    if (defs == 0 && refs == 0) continue;
    PutString(page, m_.GetName(n).Name);
    page.Line(",");
  }
  page.Line("]");
  page.Line("});");
}

void SiteExporter::BuildTreeLegend(PageText& page) {
  page.Line("/* The tree's type codes and their long names. */");
  page.Line("treeLegend([");
  std::set<int> done;
  for (const SiteDiagram& d : m_.Diagrams) {
    if (!done.insert(d.DiagramType * 256 + d.SubType).second) continue;
    PutString(page, SeenShortType(d));
    page.Put(", ");
    PutString(page, SeenLongType(d));
    page.Line(",");
  }
  page.Line("]);");
}

}  // namespace talvo::html
