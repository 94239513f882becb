// THtmlExportForm: the parameters of the HTML site export, kept in section "HTML" of the
// host's rimb4.ini. The Win32 dialog binds its check boxes and edit to this model.
#pragma once

#include <string>

#include "common/ini.h"
#include "common/status.h"

namespace talvo {

class THtmlExportForm {
 public:
  /// The check boxes, top to bottom.
  enum Flag { kExportGLO, kExportSTE, kExportTAG, kUseCatalog, kNavigDICT, kNavigTD, kNavigORGNames, kFlagCount };

  static const char kSection[];
  static const char kCaption[];
  /// Key and check box caption of a flag.
  static const char* Key(Flag f);
  static const char* CheckBoxCaption(Flag f);
  /// "rimb4.ini" in the host program's folder.
  static std::string IniPath(const std::string& program_path);

  /// Fills the boxes and the edit from the section: any number but 0 checks a box; missing
  /// keys are checked and the extension is "html".
  void LoadINI(IniFile& ini);
  /// Writes the seven flags as 1 or 0 and the extension as it stands, also when empty.
  /// The folder keys of the section are left alone.
  Status SaveINI(IniFile& ini) const;

  bool checked(Flag f) const { return checked_[f]; }
  void set_checked(Flag f, bool on) { checked_[f] = on; }
  const std::string& extension() const { return extension_; }
  void set_extension(std::string e) { extension_ = std::move(e); }

 private:
  bool checked_[kFlagCount] = {true, true, true, true, true, true, true};
  std::string extension_ = "html";
};

/// The text of the dialog's error box.
std::string HtmlExportErrorText(const std::string& message);

}  // namespace talvo
