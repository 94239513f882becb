/*
 * Backs the HTML export dialog with a model: a table of seven flag keys and captions indexed by
 * THtmlExportForm::Flag, and load and save of those flags and the extension in one ini section.
 * LoadINI and SaveINI touch only these eight keys.
 */
#include "utilx32/html_export_dialog.h"

#include "common/text.h"

namespace talvo {

const char THtmlExportForm::kSection[] = "HTML";
const char THtmlExportForm::kCaption[] = "Parameters for HTML Export";

namespace {
struct FlagInfo {
  const char* key;
  const char* caption;
};
// Indexed directly by Flag, so the entries must keep the enum's order; sizing by kFlagCount makes
// an extra entry fail to compile.
const FlagInfo kFlags[THtmlExportForm::kFlagCount] = {
    {"ExportGLO", "Glossary Table"},
    {"ExportSTE", "Stereotype Table"},
    {"ExportTAG", "TAG Table"},
    {"UseCatalog", "Class Catalog"},
    {"NavigDICT", "Allow Navigation to Data Dictionary"},
    {"NavigTD", "Allow Navigation to Task Details Diagram"},
    {"NavigORGNames", "In ORG Diagrams, navigate to ORGs only"},
};
}  // namespace

const char* THtmlExportForm::Key(Flag f) { return kFlags[f].key; }
const char* THtmlExportForm::CheckBoxCaption(Flag f) { return kFlags[f].caption; }

std::string THtmlExportForm::IniPath(const std::string& program_path) {
  return ExtractFilePath(program_path) + "rimb4.ini";
}

void THtmlExportForm::LoadINI(IniFile& ini) {
  // The default 1 makes a missing key come out checked.
  for (int i = 0; i < kFlagCount; ++i) checked_[i] = ini.ReadInteger(kSection, kFlags[i].key, 1) != 0;
  extension_ = ini.ReadString(kSection, "Extension", "html");
}

Status THtmlExportForm::SaveINI(IniFile& ini) const {
  for (int i = 0; i < kFlagCount; ++i) {
    Status st = ini.WriteInteger(kSection, kFlags[i].key, checked_[i] ? 1 : 0);
    // Stops at the first failed write; the flags written before it stay written.
    if (!st.ok()) return st;
  }
  return ini.WriteString(kSection, "Extension", extension_);
}

std::string HtmlExportErrorText(const std::string& message) { return "Error in Html Export Dialog: " + message; }

}  // namespace talvo
