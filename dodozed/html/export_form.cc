/*
 * Backs the HTML export dialog with plain fields: settings come from two ini files at creation and
 * go back to one at the end, FormShow fills the model fields, and the start button runs a
 * SiteExporter over a snapshot of the data module. The target folder lives in editTargetFolder
 * between LoadSettings and SaveSettings, so edits made in between are what the export uses and
 * what gets saved. A failed export shows its status message in an error box and returns false; a
 * complete one shows an information box, then opens the front page through the shell.
 */
#include "dodozed/html/export_form.h"

#include "common/text.h"
#include "dodozed/html/model_snapshot.h"

namespace talvo::html {

// A key missing from either file takes the default given here, e.g. max H on P falls back to 940;
// the extension and the two folder names come only from rimb4.
void HtmlExportSettings::Load(IniFile& own, IniFile& rimb4) {
  target_folder = own.ReadString("Export Parameters", "HTML Target Folder", "");
  site.maxHP = own.ReadInteger("HTML Image", "max H on P", 940);
  site.maxWP = own.ReadInteger("HTML Image", "max W on P", 640);
  site.maxHL = own.ReadInteger("HTML Image", "max H on L", 640);
  site.maxWL = own.ReadInteger("HTML Image", "max W on L", 960);
  site.ext = rimb4.ReadString("HTML", "Extension", "html");
  site.dgrs = rimb4.ReadString("HTML", "DGRSFolder", "dgrs");
  site.etc = rimb4.ReadString("HTML", "ETCFolder", "etc");
}

// Each write runs only while the earlier ones succeeded, so the first failing status is returned;
// the three rimb4 values are never written back.
Status HtmlExportSettings::Save(IniFile& own) const {
  Status st = own.WriteString("Export Parameters", "HTML Target Folder", target_folder);
  if (st.ok()) st = own.WriteInteger("HTML Image", "max H on P", site.maxHP);
  if (st.ok()) st = own.WriteInteger("HTML Image", "max W on P", site.maxWP);
  if (st.ok()) st = own.WriteInteger("HTML Image", "max H on L", site.maxHL);
  if (st.ok()) st = own.WriteInteger("HTML Image", "max W on L", site.maxWL);
  return st;
}

THTMLexportForm::THTMLexportForm(dodozed::TDataModule1& data, FileSystem& fs, ShellPort& shell,
                                 MessageBoxPort& box, Clock& clock, std::string program_folder)
    : data_(data), fs_(fs), shell_(shell), box_(box), clock_(clock),
      program_folder_(ExcludeTrailingBackslash(program_folder)) {}

void THTMLexportForm::LoadSettings(IniFile& own, IniFile& rimb4) {
  settings_.Load(own, rimb4);
  editTargetFolder = settings_.target_folder;
}

Status THTMLexportForm::SaveSettings(IniFile& own) {
  settings_.target_folder = editTargetFolder;
  return settings_.Save(own);
}

void THTMLexportForm::FormShow() {
  textModelName = data_.ModelData.ModelName();
  textModelPath = data_.ModelData.ModelPath();
  editModelTitle = "Model " + data_.ModelData.ModelName();
}

bool THTMLexportForm::btnStartHTMLExportClick() {
  SiteModel model = SnapshotModel(data_.ModelData, &data_.PresentationData, data_.DataDictionary);
  // An empty override keeps the host folder taken from the model.
  if (!html_folder_override_.empty()) model.HtmlFolder = html_folder_override_;
  ProgramTypeTexts types;
  SiteExporter exporter(model, types, fs_, shell_.Copier(), clock_, settings_.site, program_folder_);
  exporter.set_progress(progress_);
  ExportResult r = exporter.ExportSite(editTargetFolder, editModelTitle, docrefs_file_);
  // On failure front_page_ keeps the value of the last complete export.
  if (!r.status.ok()) {
    box_.Show(dodozed::kAppTitle, r.status.message(), kMbOk | kMbIconError);
    return false;
  }
  box_.Show(dodozed::kAppTitle, "Export finished", kMbOk | kMbIconInformation);
  // Trimming and dropping a trailing backslash keeps one separator: target "C:\site\" with
  // extension htm gives "C:\site\starthere.htm".
  front_page_ = ExcludeTrailingBackslash(std::string(Trim(editTargetFolder))) + "\\starthere." + settings_.site.ext;
  shell_.OpenDocument(front_page_);
  return true;
}

}  // namespace talvo::html
