/*
 * Builds diagrams from wire rows and keeps them in arrival order at 1-based positions, with an
 * index from each ISN to its first position. It also writes text and CSV dumps of them. Name texts
 * are resolved from the dictionary once, when a diagram is built, so names added later are not
 * seen by existing diagrams. Clear empties the diagram list and the index together, so positions
 * and lookups stay consistent.
 */
#include "dodozed/core/model_data.h"

#include "common/format.h"
#include "dodozed/core/data_dictionary.h"
#include "dodozed/core/type_texts.h"

namespace dodozed {

using talvo::Fmt;

// Copies every row field except RecordKind. Owner and manager texts are looked up like the names,
// but the title text comes from the row and is not looked up by TitleISN.
TDiagramData::TDiagramData(TModelData* model, const TDataDictionary* dictionary, const DiagramRecord& r)
    : Model(model), Dictionary(dictionary) {
  ISN = r.ISN;
  NameISN = r.NameISN;
  AltNameISN = r.AltNameISN;
  DiagramType = r.DiagramType;
  SubType = r.SubType;
  CompFlag = r.CompFlag;
  StatusFlag = r.StatusFlag;
  ParentNameISN = r.ParentNameISN;
  ParentISN = r.ParentISN;
  ParentType = r.ParentType;
  ParentSubType = r.ParentSubType;
  SpecStatus = r.SpecStatus;
  DesignStatus = r.DesignStatus;
  TitleISN = r.TitleISN;
  OwnerISN = r.OwnerISN;
  ManagerISN = r.ManagerISN;
  // A null dictionary leaves all four name texts empty.
  if (dictionary) {
    Name = dictionary->GetNameByISN(NameISN);
    AltName = dictionary->GetNameByISN(AltNameISN);
    Owner = dictionary->GetNameByISN(OwnerISN);
    Manager = dictionary->GetNameByISN(ManagerISN);
  }
  // Caps the title at 81 bytes, the width of its field in the row. Shorter titles stay as they
  // are.
  Title = r.Title.substr(0, 81);
  Level = 0;
}

std::string TDiagramData::GetLongTypeName() const { return LongTypeName(DiagramType, SubType); }
std::string TDiagramData::GetShortTypeName() const { return ShortTypeName(DiagramType, SubType); }

// Decided by DiagramType alone, and the subtype is ignored.
bool TDiagramData::HasPicture() const {
  switch (DiagramType) {
    case 1: case 3: case 5: case 6: case 14: case 15: case 18: case 20: case 22:
      return true;
    default:
      return false;
  }
}

// The vector holds unique_ptrs. A reference returned by AddDiagram therefore points at the heap
// object and stays valid when the vector grows past this reserve.
TModelData::TModelData(TDataDictionary* dictionary) : dictionary_(dictionary) { diagrams_.reserve(1000); }

TDiagramData& TModelData::AddDiagram(const DiagramRecord& record) {
  // The push must come before the index update, so that Count() is already the new diagram's
  // 1-based position.
  diagrams_.push_back(std::make_unique<TDiagramData>(this, dictionary_, record));
  // For a duplicate ISN, the index keeps the earlier position.
  by_isn_.Add(record.ISN, Count());
  return *diagrams_.back();
}

int32_t TModelData::FindDiagramIndex(int32_t isn) const {
  // A position of 0 means not found. It cannot clash with a real position, which starts at 1.
  return by_isn_.Find(isn, 0);
}

TDiagramData* TModelData::FindDiagram(int32_t isn) const {
  int32_t i = FindDiagramIndex(isn);
  return i == 0 ? nullptr : GetDiagram(i);
}

// The dictionary pointer and both folders are kept.
void TModelData::Clear() {
  diagrams_.clear();
  by_isn_.Clear();
  model_name_.clear();
  model_path_.clear();
  description_.reset();
}

// Every line ends in "\r\n". After the two header lines, each diagram gets a blank line, its
// texts, a number row and another blank line.
std::string TModelData::DumpTextText() const {
  std::string out;
  auto line = [&out](const std::string& s) {
    out += s;
    out += "\r\n";
  };
  line("*** MODEL DATA ***");
  line(Fmt("model %s, path %s, total %d diagrams", model_name_, model_path_, Count()));
  line(">>>     ISN  LVL   na_ISN  a_n_ISN type subt   cf   sf  p_n_isn    p_isn  p_t p_st   ss   ds    t_isn");
  for (const auto& dp : diagrams_) {
    const TDiagramData& d = *dp;
    line("");
    line(Fmt("name=%s, altname=%s", d.Name, d.AltName));
    line("Title    : " + d.Title);
    line("Manager  : " + d.Manager + ", Owner    : " + d.Owner);
    // The field widths line up with the column header above. The uint8_t fields are promoted and
    // print as numbers, for example CompFlag 255 prints as 255.
    line(Fmt(">>>%8d %4d %8d %8d %4d %4d %4d %4d %8d %8d %4d %4d %4d %4d %8d", d.ISN, d.Level, d.NameISN,
             d.AltNameISN, d.DiagramType, d.SubType, d.CompFlag, d.StatusFlag, d.ParentNameISN, d.ParentISN,
             d.ParentType, d.ParentSubType, d.SpecStatus, d.DesignStatus, d.TitleISN));
    line("");
  }
  return out;
}

talvo::Status TModelData::DumpText(talvo::FileSystem& fs, const std::string& file) const {
  return fs.Write(file, DumpTextText());
}

// Fields are separated by semicolons and written without quotes, so a semicolon inside a text
// appears as it is.
std::string TModelData::DiagramsCsv() const {
  std::string out =
      "name;alt_name;title;manager;owner;"
      "ISN;level;name_isn;alt_name_isn;type;subtype;comp_flag;status_flag;p_n_isn;p_isn;p_t;p_st;"
      "spec_status;design_status;title_isn\r\n";
  for (const auto& dp : diagrams_) {
    const TDiagramData& d = *dp;
    out += Fmt("%s;%s;%s;%s;%s;", d.Name, d.AltName, d.Title, d.Manager, d.Owner);
    out += Fmt("%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d;%d", d.ISN, d.Level, d.NameISN, d.AltNameISN,
               d.DiagramType, d.SubType, d.CompFlag, d.StatusFlag, d.ParentNameISN, d.ParentISN, d.ParentType,
               d.ParentSubType, d.SpecStatus, d.DesignStatus, d.TitleISN);
    out += "\r\n";
  }
  return out;
}

talvo::Status TModelData::SaveCsv(talvo::FileSystem& fs, const std::string& folder) const {
  // The folder is joined as given, so it must end in a separator. For example, "c:\\" gives
  // "c:\\md.csv".
  return fs.Write(folder + "md.csv", DiagramsCsv());
}

}  // namespace dodozed
