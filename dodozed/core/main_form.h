// The main window's behaviour, free of the window system: the host's WM_COPYDATA stream, the
// log memo, the status bar, the export buttons, the Debug page and its buttons. The Win32
// window binds its controls to this class; the headless tool drives it directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/ini.h"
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
  void ShowStatus(const std::string& text, int level);

  const std::vector<std::string>& MemoLines() const { return memo_; }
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
  void AddMemoLine(const std::string& line);
  void ClearMemo();
  void SetButtons(bool html, bool word, bool ppt);
  bool Report(const talvo::Status& st);

  TDataModule1& data_;
  talvo::MessageBoxPort& box_;
  MainFormView* view_ = nullptr;
  std::vector<std::string> memo_;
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
