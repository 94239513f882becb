// Small models, type texts and a program folder in memory for the export tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "common/filesystem.h"
#include "common/text.h"
#include "dodozed/html/site_model.h"

namespace talvo::html::testing {

/// The type texts the tests need; an unknown pair is recorded like the program's message.
class TestTypeTexts : public TypeTexts {
 public:
  std::string ShortTypeName(int t, int st) override {
    switch (t) {
      case 3: return st == 1 ? "DD" : "ER";
      case 14: return "BP";
      case 15: return "TD";
      case 18: return "ORG";
      case 22: return st == 4 ? "PCK" : "CL";
      default: errors.push_back(t * 10 + st); return "";
    }
  }
  std::string LongTypeName(int t, int st) override {
    if (t == 3 && st == 2) return "Entity-Relationship Diagram";
    if (t == 14 && st == 1) return "Business Process";
    if (t == 15 && st == 1) return "Task Details";
    if (t == 18 && st == 1) return "Organizational Diagram";
    if (t == 22 && st == 5) return "Presentation Diagram";
    errors.push_back(t * 10 + st);
    return "unknown";
  }
  std::string ObjectTypeName(uint16_t code) override {
    switch (code) {
      case 10: return "Class";
      case 155: return "Employee";
      case 161: return "Organizational unit";
      case 162: return "Position";
      case 165: return "Data store";
      case 208: return "Task";
      default: return "";
    }
  }
  // The pairs whose both names are known, and every object type: look-ups that record nothing.
  bool Known(int t, int st) override {
    return (t == 3 && st == 2) || (t == 14 && st == 1) || (t == 15 && st == 1) || (t == 18 && st == 1) ||
           (t == 22 && st == 5);
  }
  bool KnownObject(uint16_t) override { return true; }
  std::vector<int> errors;
};

inline SiteDiagram Dgr(int32_t isn, uint8_t type, uint8_t sub, const std::string& name, int32_t parent = 0,
                       const std::string& title = "") {
  SiteDiagram d;
  d.ISN = isn;
  d.DiagramType = type;
  d.SubType = sub;
  d.Name = name;
  d.ParentISN = parent;
  d.Title = title;
  return d;
}

/// Adds a name and its condensed occurrences {diagram, group, class, count}.
struct Occ {
  int32_t diagr;
  uint16_t group;
  uint8_t cls;
  uint16_t count;
};
inline void AddName(SiteModel& m, int32_t isn, const std::string& name, std::initializer_list<Occ> occs) {
  SiteName n;
  n.ISN = isn;
  n.Name = name;
  n.FirstEntry = occs.size() ? static_cast<int32_t>(m.DefRefs.size()) + 1 : 0;
  n.EntryCount = static_cast<int32_t>(occs.size());
  m.Names.push_back(n);
  for (const Occ& o : occs)
    m.DefRefs.push_back({static_cast<int32_t>(m.Names.size()), o.diagr, o.group, o.count, o.cls});
}

inline std::string ReadHostFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

/// The installed templates and assets, under "C:\prog" in a memory file system.
inline void InstallProgramFolder(MemoryFileSystem& fs) {
  const std::string src = TALVO_HTML_DATA_DIR;
  fs.MakeDirs("C:\\prog\\snippets");
  fs.MakeDirs("C:\\prog\\assets\\images");
  for (const char* t : {"reportstart.htt", "reportend.htt", "frontpagestart.htt", "frontpageend.htt",
                        "diagrampagehead.htt", "diagrampagefooter.htt", "treepagehead.htt", "framepage.htt", "top.htt",
                        "menubar.htt", "splitter.htt", "dictpagehead.htt"})
    fs.Write(std::string("C:\\prog\\snippets\\") + t, ReadHostFile(src + "/snippets/" + t));
  for (const char* a : {"tree.js", "site.css", "site.js", "frameset.js", "search.js", "images/iconDesktop.gif",
                        "images/folder.gif"})
    fs.Write(std::string("C:\\prog\\assets\\") + ReplaceAll(a, "/", "\\"), ReadHostFile(src + "/assets/" + a));
}

/// True when `hay` holds `needle`; for readable EXPECTs.
inline bool Has(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

}  // namespace talvo::html::testing
