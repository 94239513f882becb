/*
 * Backs the Word export dialog with plain fields that the window binds to. FormCreate loads the
 * document path and radio item from the INI section and applies the enable rule, and FormDestroy
 * writes both back. Start Export builds a request from the fields and asks the host for Word; when
 * there is none it writes through a SubstituteWord into a file named by an override or by the save
 * dialog. While RunWordExport runs, the form itself takes the status text and wait calls, and the
 * outcome ends in one message box.
 */
#include "dodozed/word/export_form.h"

#include "common/text.h"
#include "dodozed/word/substitute.h"

namespace talvo::word {

const char kWordSection[] = "Export Parameters";
const char kWordDocPathKey[] = "Word Doc Path";
const char kWordItemIndexKey[] = "Word Item Index";
const char kExportFinished[] = "Export finished";

// Strips every trailing full stop and space, then adds one stop: "Done. " becomes "Done." and
// "Damaged (x).." becomes "Damaged (x).". A text made only of stops and spaces comes back empty,
// with no stop added.
std::string OneFullStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text.empty() ? text : text + ".";
}

TWordExportForm::TWordExportForm(dodozed::TDataModule1& data, FileSystem& fs, MessageBoxPort& box, WordFormHost& host)
    : data_(data), fs_(fs), box_(box), host_(host) {}

void TWordExportForm::FormCreate(IniFile& ini) {
  editWordDocPath = ini.ReadString(kWordSection, kWordDocPathKey, "");
  // Only the two items exist; anything else in the file selects the first.
  RadioGroup1 = ini.ReadInteger(kWordSection, kWordItemIndexKey, 0) == 1 ? 1 : 0;
  // Runs after loading so the enable flags match the item read from the file.
  RadioGroup1Click();
}

Status TWordExportForm::FormDestroy(IniFile& ini) {
  Status st = ini.WriteInteger(kWordSection, kWordItemIndexKey, RadioGroup1);
  // The path is written only when the index write succeeded, so the first failing status is the
  // one returned.
  if (st.ok()) st = ini.WriteString(kWordSection, kWordDocPathKey, editWordDocPath);
  return st;
}

void TWordExportForm::RadioGroup1Click() {
  editWordDocPathEnabled = RadioGroup1 == 1;
  btnSelectWordDocEnabled = RadioGroup1 == 1;
}

FileDialogSetup TWordExportForm::OpenDialog1() const {
  FileDialogSetup s;
  s.title = "Select an existing Word Document";
  // Word documents of both kinds first: without Word only a .docx can be extended, and it
  // must not be hidden.
  s.filter = "Word Documents (*.docx;*.doc)|*.docx;*.doc|Doc Files (*.doc)|*.doc|All Files (*.*)|*.*";
  // The folder of the current path, so C:\docs\old.doc opens the dialog in C:\docs.
  s.initial_dir = ExcludeTrailingBackslash(ExtractFilePath(editWordDocPath));
  return s;
}

FileDialogSetup TWordExportForm::SaveDialog() const {
  FileDialogSetup s;
  s.title = "Save the Word document";
  s.filter = "Word Documents (*.docx)|*.docx|All Files (*.*)|*.*";
  s.initial_dir = ExcludeTrailingBackslash(ExtractFilePath(editWordDocPath));
  // The model's name, without the characters a file name cannot hold.
  std::string name;
  for (char c : Trim(data_.ModelData.ModelName())) {
    unsigned char u = static_cast<unsigned char>(c);
    name.push_back(u < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ? '_' : c);
  }
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
  // A name left empty after trimming and stripping falls back to Model.docx.
  s.file_name = (name.empty() ? std::string("Model") : name) + ".docx";
  s.default_ext = "docx";
  return s;
}

void TWordExportForm::btnSelectWordDocClick() {
  std::string chosen;
  if (host_.OpenFile(OpenDialog1(), &chosen)) editWordDocPath = chosen;
}

void TWordExportForm::ShowStatus(const std::string& text, int level) {
  // Levels below 3 reach neither the status bar nor the listener.
  if (level < 3) return;
  StatusBar1 = text;
  if (status_listener_) status_listener_(text);
}

std::string TWordExportForm::PictureFolder() const {
  const std::string& folder = data_.ModelData.PictureFolder();
  // The override is used only when it is set and the model's folder is not a directory here. When
  // the model's folder exists, it wins.
  if (!picture_folder_override_.empty() && !fs_.IsDir(folder)) return picture_folder_override_;
  return folder;
}

bool TWordExportForm::btnStartWordExportClick() {
  WordExportRequest request;
  request.existing = RadioGroup1 == 1;
  request.document_path = editWordDocPath;
  request.picture_folder = PictureFolder();

  std::unique_ptr<WordConnector> word = host_.Word();
  if (!word) {
    // Without Word the document is a file of ours: a new one needs its name first.
    std::string save_as = document_file_override_;
    // Only a new document needs a save name. An override skips the dialog, and cancelling the
    // dialog returns false before anything is written or shown.
    if (!request.existing && save_as.empty() && !host_.SaveFile(SaveDialog(), &save_as)) return false;
    // For an existing document with no override, save_as stays empty, so the substitute writes
    // back to the opened path.
    word = std::make_unique<SubstituteWord>(fs_, save_as);
  }
  Status st = RunWordExport(data_.ModelData, request, *word, *this);
  if (!st.ok()) {
    // The box shows the status message ending in exactly one stop. Returning false keeps the
    // dialog open.
    box_.Show(dodozed::kAppTitle, OneFullStop(st.message()), kMbOk | kMbIconError);
    return false;
  }
  box_.Show(dodozed::kAppTitle, kExportFinished, kMbOk | kMbIconInformation);
  return true;
}

}  // namespace talvo::word
