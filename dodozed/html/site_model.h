// What the site export reads of a received model: the diagrams, the presentation diagrams,
// the description and the data dictionary's names and condensed occurrences. The export
// takes a snapshot of the model at its start, so a transmission arriving while a message box
// is open cannot change lists under a running export.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace talvo::html {

struct SiteDiagram {
  int32_t ISN = 0;
  int32_t ParentISN = 0;
  uint8_t DiagramType = 0;
  uint8_t SubType = 0;
  std::string Name;
  std::string AltName;
  std::string Title;
};

struct SiteName {
  int32_t ISN = 0;
  std::string Name;
  int32_t FirstEntry = 0;  // position of the first entry in `DefRefs`, 1-based
  int32_t EntryCount = 0;
};

struct SiteDefRef {
  int32_t NameNum = 0;  // position in `Names`, 1-based
  int32_t DiagrISN = 0;
  uint16_t Group = 0;
  uint32_t Count = 0;
  uint8_t DefRefClass = 0;
};

class SiteModel {
 public:
  std::string ModelName;
  std::string ModelPath;
  std::string HtmlFolder;
  bool HasDescription = false;
  std::vector<std::string> Description;
  std::vector<SiteDiagram> Diagrams;       // position i is Diagrams[i - 1]
  std::vector<SiteDiagram> Presentations;  // the presentation rows, in arrival order
  std::vector<SiteName> Names;             // position n is Names[n - 1]
  std::vector<SiteDefRef> DefRefs;         // position e is DefRefs[e - 1]

  int Count() const { return static_cast<int>(Diagrams.size()); }
  const SiteDiagram& GetDiagram(int pos) const { return Diagrams[pos - 1]; }
  int NameCount() const { return static_cast<int>(Names.size()); }
  const SiteName& GetName(int n) const { return Names[n - 1]; }

  /// Position of the first diagram with this ISN, or 0.
  int FindDiagram(int32_t isn) const;
  /// Position of the nearest diagram before `pos` with this ISN, or 0.
  int FindEarlierDiagram(int32_t isn, int pos) const;
  /// Text of the first name with this ISN, or an empty text.
  const std::string& GetNameByISN(int32_t isn) const;
  /// Builds the look-up indexes; call once after the lists are filled.
  void BuildIndexes();

 private:
  std::unordered_map<int32_t, std::vector<int>> diagrams_by_isn_;  // positions, ascending
  std::unordered_map<int32_t, int> names_by_isn_;                  // first position
};

/// Type texts of the model; the program's implementation shows its error message for an
/// unknown diagram type on every look-up.
class TypeTexts {
 public:
  virtual ~TypeTexts() = default;
  virtual std::string ShortTypeName(int type, int subtype) = 0;
  virtual std::string LongTypeName(int type, int subtype) = 0;
  virtual std::string ObjectTypeName(uint16_t code) = 0;
  /// Whether the look-ups of the diagram type (its short and long name) show no message and
  /// give the same texts every time, so that an export may keep them. By default none.
  virtual bool Known(int type, int subtype) {
    (void)type;
    (void)subtype;
    return false;
  }
  /// The same for the object type's text.
  virtual bool KnownObject(uint16_t code) {
    (void)code;
    return false;
  }
};

/// The type texts as an export looks them up: those of a known type are kept, and before a
/// look-up that may show a message the export is asked whether it may go on (a message never
/// follows a failed write). The texts given stay until the next look-up.
class ExportTypeTexts {
 public:
  explicit ExportTypeTexts(TypeTexts& texts) : texts_(texts) {}
  /// Asked before a look-up that may show a message; false: no look-up, an empty text.
  void set_may_go_on(std::function<bool()> may_go_on) { may_go_on_ = std::move(may_go_on); }

  const std::string& ShortTypeName(int type, int subtype);
  const std::string& LongTypeName(int type, int subtype);
  const std::string& ObjectTypeName(uint16_t code);
  bool Known(int type, int subtype) { return texts_.Known(type, subtype); }
  bool KnownObject(uint16_t code) { return texts_.KnownObject(code); }

 private:
  /// A kept text, or the look-up's into scratch_.
  template <class LookUp>
  const std::string& Text(std::unordered_map<int, std::string>& kept, int key, bool known, LookUp look_up);

  TypeTexts& texts_;
  std::function<bool()> may_go_on_;
  std::unordered_map<int, std::string> short_, long_, object_;  // by type * 256 + subtype, by code
  std::string scratch_;
};

/// Diagram types whose pages carry a picture.
bool HasPicture(uint8_t diagram_type);

}  // namespace talvo::html
