/*
 * Builds look-up indexes over the model's diagram and name lists and keeps type texts for an
 * export. FindDiagram, FindEarlierDiagram and GetNameByISN read only the maps that BuildIndexes
 * fills, so it must run after the lists change; positions are 1-based and 0 means none.
 * ExportTypeTexts keeps a text per key only for a type its TypeTexts calls known, and otherwise
 * looks it up anew into one scratch string.
 */
#include "dodozed/html/site_model.h"

#include <algorithm>

namespace talvo::html {

bool HasPicture(uint8_t t) {
  switch (t) {
    case 1: case 3: case 5: case 6: case 14: case 15: case 18: case 20: case 22:
      return true;
    default:
      return false;
  }
}

void SiteModel::BuildIndexes() {
  diagrams_by_isn_.clear();
  names_by_isn_.clear();
  // Filling in ascending order leaves each ISN's positions sorted, which the binary search in
  // FindEarlierDiagram needs.
  for (int i = 1; i <= Count(); ++i) diagrams_by_isn_[GetDiagram(i).ISN].push_back(i);
  // Walking backwards lets the lowest position win: names at 2 and 5 with one ISN leave 2.
  for (int n = NameCount(); n >= 1; --n) names_by_isn_[GetName(n).ISN] = n;
}

int SiteModel::FindDiagram(int32_t isn) const {
  auto it = diagrams_by_isn_.find(isn);
  return it == diagrams_by_isn_.end() ? 0 : it->second.front();
}

int SiteModel::FindEarlierDiagram(int32_t isn, int pos) const {
  auto it = diagrams_by_isn_.find(isn);
  if (it == diagrams_by_isn_.end()) return 0;
  const std::vector<int>& v = it->second;
  auto lb = std::lower_bound(v.begin(), v.end(), pos);
  // With positions {2, 5, 9} and pos 9, lower_bound stops at 9 and 5 is returned; with pos 2
  // nothing lies before, so 0.
  return lb == v.begin() ? 0 : *(lb - 1);
}

template <class LookUp>
const std::string& ExportTypeTexts::Text(std::unordered_map<int, std::string>& kept, int key, bool known,
                                         LookUp look_up) {
  if (known) {
    auto it = kept.find(key);
    if (it == kept.end()) it = kept.emplace(key, look_up()).first;
    return it->second;
  }
  // A refusal leaves the caller an empty text and the look-up is not run at all.
  if (may_go_on_ && !may_go_on_()) {
    scratch_.clear();
  } else {
    scratch_ = look_up();
  }
  return scratch_;
}

const std::string& ExportTypeTexts::ShortTypeName(int type, int subtype) {
  // With a subtype under 256 each pair gets its own key: type 3, subtype 2 gives 770.
  return Text(short_, type * 256 + subtype, texts_.Known(type, subtype),
              [&] { return texts_.ShortTypeName(type, subtype); });
}

const std::string& ExportTypeTexts::LongTypeName(int type, int subtype) {
  return Text(long_, type * 256 + subtype, texts_.Known(type, subtype),
              [&] { return texts_.LongTypeName(type, subtype); });
}

const std::string& ExportTypeTexts::ObjectTypeName(uint16_t code) {
  return Text(object_, code, texts_.KnownObject(code), [&] { return texts_.ObjectTypeName(code); });
}

const std::string& SiteModel::GetNameByISN(int32_t isn) const {
  // A static empty string gives a reference that stays valid after the call.
  static const std::string kEmpty;
  auto it = names_by_isn_.find(isn);
  return it == names_by_isn_.end() ? kEmpty : GetName(it->second).Name;
}

}  // namespace talvo::html
