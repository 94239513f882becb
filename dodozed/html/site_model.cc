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
  for (int i = 1; i <= Count(); ++i) diagrams_by_isn_[GetDiagram(i).ISN].push_back(i);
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
  return lb == v.begin() ? 0 : *(lb - 1);
}

const std::string& SiteModel::GetNameByISN(int32_t isn) const {
  static const std::string kEmpty;
  auto it = names_by_isn_.find(isn);
  return it == names_by_isn_.end() ? kEmpty : GetName(it->second).Name;
}

}  // namespace talvo::html
