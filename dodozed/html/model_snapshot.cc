/*
 * Takes a self-contained copy of a model, an optional presentation model and the data dictionary
 * as a SiteModel. Each diagram is copied field by field through Snap. Name and def-ref entries
 * become plain records. The indexes are built once every list is filled.
 */
#include "dodozed/html/model_snapshot.h"

namespace talvo::html {

namespace {

SiteDiagram Snap(const dodozed::TDiagramData& d) {
  SiteDiagram s;
  s.ISN = d.ISN;
  s.ParentISN = d.ParentISN;
  s.DiagramType = d.DiagramType;
  s.SubType = d.SubType;
  s.Name = d.Name;
  s.AltName = d.AltName;
  s.Title = d.Title;
  return s;
}

}  // namespace

SiteModel SnapshotModel(const dodozed::TModelData& model, const dodozed::TModelData* presentations,
                        const dodozed::TDataDictionary& dict) {
  SiteModel m;
  m.ModelName = model.ModelName();
  m.ModelPath = model.ModelPath();
  m.HtmlFolder = model.HtmlFolder();
  if (const std::vector<std::string>* desc = model.Description()) {
    m.HasDescription = true;
    m.Description = *desc;
  }
  m.Diagrams.reserve(model.Count());
  // Diagrams are numbered from 1 to Count() inclusive; with a Count() of 0 nothing is added.
  for (int32_t i = 1; i <= model.Count(); ++i) m.Diagrams.push_back(Snap(*model.GetDiagram(i)));
  // Presentations may be null, and then the Presentations list stays empty.
  if (presentations)
    for (int32_t i = 1; i <= presentations->Count(); ++i) m.Presentations.push_back(Snap(*presentations->GetDiagram(i)));
  m.Names.reserve(dict.NameCount());
  for (int32_t n = 1; n <= dict.NameCount(); ++n) {
    const dodozed::TNameRec& r = dict.Names(n);
    m.Names.push_back({r.ISN, r.Name, r.FirstEntry, r.EntryCount});
  }
  m.DefRefs.reserve(dict.DefRefCount());
  for (int32_t e = 1; e <= dict.DefRefCount(); ++e) {
    const dodozed::TDefRefEntry& r = dict.DefRefs(e);
    m.DefRefs.push_back({r.NameNum, r.DiagrISN, r.Group, r.Count, r.DefRefClass});
  }
  // This runs last, after all four lists are filled.
  m.BuildIndexes();
  return m;
}

}  // namespace talvo::html
