/*
 * Turns the host's message stream into model data and keeps the state of the main window. CopyData
 * logs each message first and then decodes the payload for its code. The results go into the
 * shared TDataModule1: names and defrefs into the dictionary, diagram rows into the model or the
 * presentation data, and the header and description into the model. Status text, button flags and
 * the model line are updated along the way, and each change is passed on to the optional view.
 * MemoLog stores the log compactly, and the Debug buttons write dumps, reporting the first file
 * error in a message box.
 */
#include "dodozed/core/main_form.h"

#include <charconv>

#include "common/bytes.h"
#include "common/format.h"
#include "dodozed/core/records.h"

namespace dodozed {

const char kAppTitle[] = "TALVO Model Exporter";

MainForm::MainForm(TDataModule1& data, talvo::MessageBoxPort& box) : data_(data), box_(box) {}

void MainForm::LoadSettings(talvo::IniFile& ini) {
  // Only the exact value 1 turns the page on; 2 or a missing key leave it off.
  debug_tab_ = ini.ReadInteger("Debug", "Tab Enabled", 0) == 1;
}

namespace {

// Ten digits are enough for the largest uint32 (4294967295), so to_chars always fits.
void AppendDecimal(std::string* out, uint32_t value) {
  char digits[10];
  auto r = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, static_cast<size_t>(r.ptr - digits));
}

}  // namespace

std::string_view MemoLog::TextLine(size_t j) const {
  size_t end = j + 1 < text_starts_.size() ? text_starts_[j + 1] : text_.size();
  return std::string_view(text_).substr(text_starts_[j], end - text_starts_[j]);
}

void MemoLog::AppendText(size_t first, size_t last, std::string* out) const {
  // The i < lines_.size() test clamps a range that runs past the end.
  for (size_t i = first; i < last && i < lines_.size(); ++i) {
    uint64_t line = lines_[i];
    if (line & kMessage) {
      // Written directly, not through the general formatter: this runs once per message.
      uint32_t code = static_cast<uint32_t>(line);
      out->append("Message received: ");
      AppendDecimal(out, code);
      out->push_back(' ');
      AppendDecimal(out, code >> 16);
      out->push_back(' ');
      AppendDecimal(out, code & 0xFFFF);
    } else {
      out->append(TextLine(static_cast<size_t>(line)));
    }
    out->push_back('\n');
  }
}

// AppendText ends every line with LF, which pop_back removes again.
std::string MemoLog::operator[](size_t i) const {
  std::string line;
  AppendText(i, i + 1, &line);
  line.pop_back();
  return line;
}

std::vector<std::string> MemoLog::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(size());
  for (size_t i = 0; i < size(); ++i) lines.push_back((*this)[i]);
  return lines;
}

bool MemoLog::operator==(const std::vector<std::string>& lines) const { return Lines() == lines; }

void MemoLog::Clear() {
  lines_.clear();
  text_starts_.clear();
  text_.clear();
}

void MemoLog::Add(std::string_view line) {
  // The entry stores the number of the new text line, so text lines and message lines keep their
  // arrival order in lines_.
  lines_.push_back(text_starts_.size());
  text_starts_.push_back(text_.size());
  text_.append(line);
}

// No text is stored. The code fits in the low 32 bits, so the top bit alone marks the entry as a
// message.
void MemoLog::AddMessage(uint32_t code) { lines_.push_back(kMessage | code); }

void MainForm::AddMemoLine(std::string_view line) {
  memo_.Add(line);
  if (view_) view_->MemoLineAdded(std::string(line));
}

void MainForm::ClearMemo() {
  memo_.Clear();
  if (view_) view_->MemoCleared();
}

void MainForm::ShowStatus(std::string_view text, int level) {
  // Levels 1 and 2 (the per-row and names messages) never change the text. Among calls of level 3
  // or more, the last one wins.
  if (level < 3) return;
  status_ = text;
  if (view_) view_->StatusTextChanged(status_);
}

void MainForm::SetButtons(bool html, bool word, bool ppt) {
  html_enabled_ = html;
  word_enabled_ = word;
  ppt_enabled_ = ppt;
  if (view_) view_->ButtonsChanged();
}

void MainForm::CopyData(uint32_t code, const void* data, size_t size) {
  // A null pointer counts as an empty payload whatever `size` says, so every decoder fails and
  // only the log line remains.
  if (!data) size = 0;
  talvo::ByteView v(data, size);
  // The message is logged before the switch, so unknown codes and short payloads still leave a
  // line.
  memo_.AddMessage(code);
  if (view_) view_->MemoLineAdded(memo_.back());
  switch (code) {
    case kMsgReset:
      data_.DataDictionary.Reset();
      data_.ModelData.Clear();
      // A new transmission brings its own presentations.
      data_.PresentationData.Clear();
      model_text_ = "Receiving a model ...";
      SetButtons(false, false, false);
      // ClearMemo comes last, so it also removes the reset's own log line.
      ClearMemo();
      break;
    case kMsgModelStart:
      // Both calls show, so the status ends as "model start".
      ShowStatus("Receiving model data ...", 9);
      ShowStatus("model start", 3);
      break;
    case kMsgModelRow: {
      DiagramRecord r;
      if (DecodeDiagramRecord(v, &r)) data_.ModelData.AddDiagram(r);
      ShowStatus("model row", 1);
      break;
    }
    case kMsgModelEnd:
      model_text_ = "Model: " + (data_.ModelData.ModelName().empty() ? std::string("(no name)")
                                                                      : data_.ModelData.ModelName());
      // PowerPoint stays disabled after every transmission.
      SetButtons(true, true, false);
      ShowStatus("model end", 3);
      // This level-9 text is set after "model end" and so remains on the status bar.
      ShowStatus("Model received. Ready for export ...", 9);
      break;
    case kMsgNamesStart: {
      int32_t n = 0;
      if (DecodeNamesHeader(v, &n)) {
        // Adding the extra slot 0 in 64 bits keeps an announced INT32_MAX from overflowing; the
        // result is clamped to INT32_MAX. If decoding fails, Prepare is not called and the
        // dictionary keeps its contents.
        int64_t slots = static_cast<int64_t>(n) + 1;
        data_.DataDictionary.Prepare(slots > INT32_MAX ? INT32_MAX : static_cast<int32_t>(slots));
      }
      ShowStatus("names start", 2);
      break;
    }
    case kMsgNamesRow: {
      NameRecord r;
      if (DecodeNameRecord(v, &r)) data_.DataDictionary.AddName(std::move(r));
      ShowStatus("names row", 1);
      break;
    }
    case kMsgNamesEnd:
      ShowStatus("names end", 2);
      break;
    case kMsgModelHeader: {
      ModelHeaderRecord r;
      if (DecodeModelHeader(v, &r)) {
        data_.ModelData.SetModelName(r.model_name);
        data_.ModelData.SetModelPath(r.model_path);
        data_.ModelData.SetHtmlFolder(r.html_folder);
        data_.ModelData.SetPictureFolder(r.picture_folder);
      }
      break;
    }
    case kMsgDefRefRow: {
      DefRefRecord r;
      if (DecodeDefRefRecord(v, &r)) data_.DataDictionary.AddDefRef(r);
      ShowStatus("defref row", 1);
      break;
    }
    case kMsgPresentationRow: {
      DiagramRecord r;
      if (DecodeDiagramRecord(v, &r)) data_.PresentationData.AddDiagram(r);
      ShowStatus("model row", 1);
      break;
    }
    case kMsgTextBlockStart: {
      DiagramRecord r;
      // Only record kind 500 opens a list. A second start replaces an unfinished list and drops
      // its lines.
      if (DecodeDiagramRecord(v, &r) && r.RecordKind == 500) {
        text_list_ = std::make_unique<std::vector<std::string>>();
      }
      break;
    }
    case kMsgTextLine:
      // Lines that arrive while no list is open are dropped.
      if (text_list_) text_list_->push_back(DecodeTextLine(v));
      break;
    case kMsgTextBlockEnd:
      if (text_list_) data_.ModelData.SetDescription(std::move(text_list_));
      // After the end mark no list is open, whether or not one was handed over.
      text_list_.reset();
      break;
    case kMsgPbObject: {
      uint16_t value = 0;
      if (DecodePbObject(v, &value)) AddMemoLine(talvo::Fmt("pb obj received: %d", value));
      break;
    }
    default:
      break;  // unknown codes are only logged
  }
}

void MainForm::ShowData() {
  const TModelData& m = data_.ModelData;
  ClearMemo();
  AddMemoLine(m.ModelName());
  AddMemoLine(m.ModelPath());
  AddMemoLine(m.HtmlFolder());
  AddMemoLine(m.PictureFolder());
  AddMemoLine("");
  AddMemoLine(talvo::Fmt("diagrams: %d", m.Count()));
  for (int32_t i = 1; i <= m.Count(); ++i) {
    const TDiagramData* d = m.GetDiagram(i);
    // Only diagrams that have a picture are listed, each as its long type name and name. The loop
    // is 1-based, like the model's positions.
    if (d->HasPicture()) AddMemoLine(d->GetLongTypeName() + " " + d->GetName());
  }
}

bool MainForm::Report(const talvo::Status& st) {
  if (st.ok()) return true;
  // The error text of the failed status goes into an error box with OK, under the program title.
  box_.Show(kAppTitle, st.message(), talvo::kMbOk | talvo::kMbIconError);
  return false;
}

bool MainForm::DumpDict(talvo::FileSystem& fs, const std::string& root) {
  // The first failure stops the action, so dedar_md.txt is not written after a dictionary error.
  if (!Report(data_.DataDictionary.DumpText(fs, root + "dedar_dd.txt"))) return false;
  return Report(data_.ModelData.DumpText(fs, root + "dedar_md.txt"));
}

bool MainForm::Save(talvo::FileSystem& fs, const std::string& root) {
  // The dictionary's nm.csv and dd.csv are written before the model's CSV.
  if (!Report(data_.DataDictionary.SaveCsv(fs, root))) return false;
  return Report(data_.ModelData.SaveCsv(fs, root));
}

bool MainForm::DdictCsv(talvo::FileSystem& fs, const std::string& root) {
  return Report(data_.DataDictionary.DumpNames(fs, root + "ddnames.txt"));
}

void MainForm::btnHTMLClick() {
  // A click does nothing until the model end mark has enabled the button and a handler has been
  // installed.
  if (html_enabled_ && html_export_) html_export_();
}

void MainForm::btnWordClick() {
  if (word_enabled_ && word_export_) word_export_();
}

}  // namespace dodozed
