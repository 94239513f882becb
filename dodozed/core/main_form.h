// The main window's behaviour, free of the window system: the host's WM_COPYDATA stream, the
// log memo, the status bar, the export buttons, the Debug page and its buttons. The Win32
// window binds its controls to this class; the headless tool drives it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/filesystem.h"
#include "common/ini.h"
#include "common/large_memory.h"
#include "common/messagebox.h"
#include "dodozed/core/data_dictionary.h"
#include "dodozed/core/model_data.h"

namespace dodozed {

extern const char kAppTitle[];  // "TALVO Model Exporter"

/// The program's model objects, created at start in this order and kept until the end.
struct TDataModule1 {
  TDataModule1() { DataDictionary.SetModel(&ModelData); }
  TDataModule1(const TDataModule1&) = delete;
  TDataModule1& operator=(const TDataModule1&) = delete;

  TDataDictionary DataDictionary;
  TModelData ModelData{&DataDictionary};
  TModelData PresentationData{&DataDictionary};  // presentation rows only (front page)
};

/// The lines of the log memo. A large model logs one line per message, so the line that
/// every message starts with is kept as its code alone and written out when it is read; other
/// lines are kept in one text. Nothing is allocated per line.
class MemoLog {
 public:
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  std::string operator[](size_t i) const;
  std::string back() const { return (*this)[size() - 1]; }
  /// Appends lines first .. last - 1 to `out`, each followed by LF.
  void AppendText(size_t first, size_t last, std::string* out) const;
  std::vector<std::string> Lines() const;
  bool operator==(const std::vector<std::string>& lines) const;

  void Clear();
  void Reserve(size_t lines) { lines_.reserve(lines); }
  void Add(std::string_view line);
  /// "Message received: " followed by the code, its high and its low 16 bits in decimal.
  void AddMessage(uint32_t code);

 private:
  // Per line: a message's code with kMessage set, or the number of a text line. Text line j
  // is text_ from text_starts_[j] up to the next one's start (or the end).
  static constexpr uint64_t kMessage = uint64_t{1} << 63;
  std::string_view TextLine(size_t j) const;
  std::vector<uint64_t, talvo::LargeAllocator<uint64_t>> lines_;
  std::vector<size_t> text_starts_;
  std::string text_;
};

/// What the window shows; told of every change so it can update its controls.
class MainFormView {
 public:
  virtual ~MainFormView() = default;
  virtual void MemoCleared() = 0;
  virtual void MemoLineAdded(const std::string& line) = 0;
  virtual void StatusTextChanged(const std::string& text) = 0;
  virtual void ButtonsChanged() = 0;
};

/// Message codes of the host's stream (dwData).
enum MessageCode : uint32_t {
  kMsgReset = 0,
  kMsgModelStart = 1,
  kMsgModelRow = 2,
  kMsgModelEnd = 3,
  kMsgNamesStart = 4,
  kMsgNamesRow = 5,
  kMsgNamesEnd = 6,
  kMsgModelHeader = 7,
  kMsgDefRefRow = 9,
  kMsgPresentationRow = 12,
  kMsgTextBlockStart = 14,
  kMsgTextLine = 15,
  kMsgTextBlockEnd = 16,
  kMsgPbObject = 17,
};

class MainForm {
 public:
  /// `box` shows the errors of the Debug buttons. Neither is owned.
  MainForm(TDataModule1& data, talvo::MessageBoxPort& box);
  MainForm(const MainForm&) = delete;
  MainForm& operator=(const MainForm&) = delete;

  void SetView(MainFormView* view) { view_ = view; }
  /// Section "Debug", key "Tab Enabled": 1 shows and enables the Debug page.
  void LoadSettings(talvo::IniFile& ini);
  bool DebugTabVisible() const { return debug_tab_; }
  bool DebugTabEnabled() const { return debug_tab_; }

  /// One WM_COPYDATA message: its code and the payload the host passed (`size` bytes; a
  /// payload shorter than the code's record is logged and otherwise ignored).
  void CopyData(uint32_t code, const void* data, size_t size);

  /// Sets the status bar text when level is 3 or more.
  void ShowStatus(std::string_view text, int level);

  const MemoLog& MemoLines() const { return memo_; }
  /// Room for this many lines of the log (the messages of a capture about to arrive).
  void ReserveMemo(size_t lines) { memo_.Reserve(lines); }
  const std::string& StatusText() const { return status_; }
  bool HtmlEnabled() const { return html_enabled_; }
  bool WordEnabled() const { return word_enabled_; }
  bool PowerPointEnabled() const { return ppt_enabled_; }
  /// The line above the export buttons that tells which model the program holds: "No model
  /// received yet.", "Receiving a model ..." after a reset, "Model: " and the model's name
  /// once the end mark has arrived. Changes come with ButtonsChanged.
  const std::string& ModelText() const { return model_text_; }
  /// Description lines being collected (between codes 14 and 16), or nullptr.
  const std::vector<std::string>* TextList() const { return text_list_.get(); }
  TDataModule1& Data() { return data_; }

  // Debug page buttons. The dump buttons write into `root` (the root of drive C in the
  // program) and return false after showing the file error.
  void ShowData();                                                       // "ShowData"
  bool DumpDict(talvo::FileSystem& fs, const std::string& root = "c:\\");  // "DumpDict"
  bool Save(talvo::FileSystem& fs, const std::string& root = "c:\\");      // "Save"
  bool DdictCsv(talvo::FileSystem& fs, const std::string& root = "c:\\");  // "DdictCSV"

  // Export buttons: run the handler the program installed, when the button is enabled.
  void SetHtmlExport(std::function<void()> handler) { html_export_ = std::move(handler); }
  void SetWordExport(std::function<void()> handler) { word_export_ = std::move(handler); }
  void btnHTMLClick();
  void btnWordClick();

 private:
  void AddMemoLine(std::string_view line);
  void ClearMemo();
  void SetButtons(bool html, bool word, bool ppt);
  bool Report(const talvo::Status& st);

  TDataModule1& data_;
  talvo::MessageBoxPort& box_;
  MainFormView* view_ = nullptr;
  MemoLog memo_;
  std::string status_ = "Initial";
  bool html_enabled_ = false;
  bool word_enabled_ = false;
  bool ppt_enabled_ = false;
  std::string model_text_ = "No model received yet.";
  bool debug_tab_ = false;
  std::unique_ptr<std::vector<std::string>> text_list_;
  std::function<void()> html_export_;
  std::function<void()> word_export_;
};

}  // namespace dodozed
