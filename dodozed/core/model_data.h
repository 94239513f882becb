// One received model: header texts, diagrams in arrival order, description lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/index.h"
#include "common/status.h"
#include "dodozed/core/records.h"

namespace dodozed {

class TDataDictionary;
class TModelData;

/// One diagram row, with its name texts looked up when the row arrived.
class TDiagramData {
 public:
  TDiagramData(TModelData* model, const TDataDictionary* dictionary, const DiagramRecord& record);

  const std::string& GetName() const { return Name; }
  const std::string& GetAltName() const { return AltName; }
  const std::string& GetTitle() const { return Title; }
  /// Type texts of this diagram; an unknown pair shows the type error box.
  std::string GetLongTypeName() const;
  std::string GetShortTypeName() const;
  /// True for the graphical diagram types (CD, DD, PD, SD, BP, TD, ORG, BM, CL).
  bool HasPicture() const;

  TModelData* Model;
  const TDataDictionary* Dictionary;
  std::string Name;
  std::string AltName;
  std::string Title;
  std::string Manager;
  std::string Owner;
  int32_t ISN = 0;
  int32_t Level = 0;
  int32_t NameISN = 0;
  int32_t AltNameISN = 0;
  uint8_t DiagramType = 0;
  uint8_t SubType = 0;
  uint8_t CompFlag = 0;
  uint8_t StatusFlag = 0;
  int32_t ParentNameISN = 0;
  int32_t ParentISN = 0;
  uint8_t ParentType = 0;
  uint8_t ParentSubType = 0;
  uint8_t SpecStatus = 0;
  uint8_t DesignStatus = 0;
  int32_t TitleISN = 0;
  int32_t OwnerISN = 0;
  int32_t ManagerISN = 0;
};

/// Diagrams are 1-based: GetDiagram(1) .. GetDiagram(Count()).
class TModelData {
 public:
  explicit TModelData(TDataDictionary* dictionary);
  TModelData(const TModelData&) = delete;
  TModelData& operator=(const TModelData&) = delete;

  /// Builds a diagram from a row (names looked up now) and appends it.
  TDiagramData& AddDiagram(const DiagramRecord& record);
  /// 1 <= i <= Count().
  TDiagramData* GetDiagram(int32_t i) const { return diagrams_[i - 1].get(); }
  /// The first diagram (lowest position) with this ISN, or nullptr.
  TDiagramData* FindDiagram(int32_t isn) const;
  /// Position of that diagram, or 0.
  int32_t FindDiagramIndex(int32_t isn) const;
  int32_t Count() const { return static_cast<int32_t>(diagrams_.size()); }

  /// Frees the diagrams and the description, empties name and path. The folders stay.
  void Clear();

  void SetModelName(const std::string& text) { model_name_ = text; }
  void SetModelPath(const std::string& text) { model_path_ = text; }
  void SetHtmlFolder(const std::string& text) { html_folder_ = text; }
  void SetPictureFolder(const std::string& text) { picture_folder_ = text; }
  /// Takes the lines over as the description, replacing the previous one.
  void SetDescription(std::unique_ptr<std::vector<std::string>> lines) { description_ = std::move(lines); }

  const std::string& ModelName() const { return model_name_; }
  const std::string& ModelPath() const { return model_path_; }
  const std::string& HtmlFolder() const { return html_folder_; }
  const std::string& PictureFolder() const { return picture_folder_; }
  /// The description lines, or nullptr when there is none.
  const std::vector<std::string>* Description() const { return description_.get(); }
  TDataDictionary* Dictionary() const { return dictionary_; }

  /// "*** MODEL DATA ***", the header line, then every diagram with its numbers.
  std::string DumpTextText() const;
  talvo::Status DumpText(talvo::FileSystem& fs, const std::string& file) const;
  /// folder + "md.csv".
  std::string DiagramsCsv() const;
  talvo::Status SaveCsv(talvo::FileSystem& fs, const std::string& folder) const;

 private:
  TDataDictionary* dictionary_;
  std::string model_name_;
  std::string model_path_;
  std::string html_folder_;
  std::string picture_folder_;
  std::vector<std::unique_ptr<TDiagramData>> diagrams_;
  std::unique_ptr<std::vector<std::string>> description_;
  talvo::FirstIndex<int32_t, talvo::IdHash> by_isn_;  // first position of each ISN
};

}  // namespace dodozed
