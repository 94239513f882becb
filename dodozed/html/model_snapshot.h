// The received model as the site export reads it: a snapshot of ModelData, PresentationData
// and the data dictionary taken when an export starts, and the program's type texts.
#pragma once

#include "dodozed/core/model.h"
#include "dodozed/html/site_model.h"

namespace talvo::html {

SiteModel SnapshotModel(const dodozed::TModelData& model, const dodozed::TModelData* presentations,
                        const dodozed::TDataDictionary& dictionary);

/// The program's type texts (error box for an unknown diagram type on every look-up).
class ProgramTypeTexts : public TypeTexts {
 public:
  std::string ShortTypeName(int type, int subtype) override { return dodozed::ShortTypeName(type, subtype); }
  std::string LongTypeName(int type, int subtype) override { return dodozed::LongTypeName(type, subtype); }
  std::string ObjectTypeName(uint16_t code) override { return dodozed::ObjectTypeName(code); }
  bool Known(int type, int subtype) override { return dodozed::KnownDiagramType(type, subtype); }
  bool KnownObject(uint16_t code) override { return dodozed::KnownObjectType(code); }
};

}  // namespace talvo::html
