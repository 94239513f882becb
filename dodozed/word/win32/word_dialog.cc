/*
 * Runs the "Export to Word" dialog as a Win32 dialog box over a TWordExportForm that holds its
 * state and logic. The constructor opens the program's ini file for the form to read its settings,
 * ShowModal runs the dialog, and the destructor lets the form write them back. Each handler copies
 * the controls into the form, calls the form's handler and mirrors the form's path and enabled
 * flags back. Win32Host gives the form Word, the file dialogs and the wait cursor, and a status
 * listener keeps the status bar current during an export.
 */
#include "dodozed/word/win32/word_dialog.h"

#include <commctrl.h>
#include <commdlg.h>

#include <exception>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/ini.h"
#include "common/text.h"
#include "common/win32/win32_util.h"
#include "dodozed/word/export_form.h"
#include "dodozed/word/win32/automation_win32.h"
#include "dodozed/word/win32/word_dialog_res.h"

namespace talvo::word {

namespace {

// Sizes the buffer by the reported length plus one for the terminator GetWindowTextA writes, then
// drops that terminator.
std::string ItemText(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = GetWindowTextLengthA(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(h, &s[0], n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

// "Text|*.x|All|*.*" as the common dialogs want it: zero-separated, two zeros at the end.
std::string FilterText(const std::string& filter) {
  // Example: "Word|*.doc" becomes "Word", "*.doc" and the closing zeros, all kept inside the
  // string so c_str() reaches them.
  std::string f = filter;
  for (char& c : f) {
    if (c == '|') c = '\0';
  }
  return f + std::string(2, '\0');
}

// The platform side of the dialog: Word through automation, the common file dialogs and the
// hourglass.
class Win32Host : public WordFormHost {
 public:
  // Set in Init, so the file dialogs are owned by the export dialog.
  HWND owner = nullptr;

  std::unique_ptr<WordConnector> Word() override { return NewWin32Word(); }

  bool OpenFile(const FileDialogSetup& s, std::string* chosen) override { return Ask(s, false, chosen); }
  bool SaveFile(const FileDialogSetup& s, std::string* chosen) override { return Ask(s, true, chosen); }

  // EndWait restores whatever cursor BeginWait replaced.
  void BeginWait() override { old_cursor_ = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514))); }  // IDC_WAIT
  void EndWait() override { SetCursor(old_cursor_); }

 private:
  // True only when the user confirmed a non-empty path; on cancel or a dialog failure `chosen` is
  // left untouched.
  bool Ask(const FileDialogSetup& s, bool save, std::string* chosen) {
    std::vector<char> file(4096, '\0');
    // At most 4095 characters are copied, so the last byte of the zeroed buffer stays the
    // terminator.
    s.file_name.copy(file.data(), file.size() - 1);
    std::string filter = FilterText(s.filter);
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = s.initial_dir.empty() ? nullptr : s.initial_dir.c_str();
    ofn.lpstrTitle = s.title.c_str();
    ofn.lpstrDefExt = s.default_ext.empty() ? nullptr : s.default_ext.c_str();
    // OFN_NOCHANGEDIR leaves the program's current directory as it was; saving adds an overwrite
    // prompt and refuses a folder that does not exist.
    ofn.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (save) ofn.Flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
    if (!ok) return false;
    *chosen = file.data();
    return !chosen->empty();
  }

  HCURSOR old_cursor_ = nullptr;
};

std::string ProgramIni() { return ChangeFileExt(ModuleFileName(nullptr), ".ini"); }

}  // namespace

struct WordExportDialog::Impl {
  // The form gets references to fs, box and host, so they must stay declared before it; the ini
  // file is opened only here, then FormCreate reads the settings.
  explicit Impl(dodozed::TDataModule1& data) : fs(NewSystemFileSystem()), form(data, *fs, box, host) {
    ini = OpenIniFile(ProgramIni());
    form.FormCreate(*ini);
  }

  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    Impl* self;
    // WM_INITDIALOG carries the Impl pointer passed by ShowModal; DWLP_USER keeps it for every
    // later message, and earlier messages find none and get default handling.
    if (msg == WM_INITDIALOG) {
      self = reinterpret_cast<Impl*>(lp);
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      self->hwnd = dlg;
    } else {
      self = reinterpret_cast<Impl*>(GetWindowLongPtrA(dlg, DWLP_USER));
    }
    if (!self) return FALSE;
    try {
      return self->Handle(msg, wp);
    } catch (const std::exception& e) {
      // A failure inside a handler ends that handler only; the dialog stays open.
      self->box.Show(dodozed::kAppTitle, e.what(), kMbOk | kMbIconError);
      return TRUE;
    }
  }

  INT_PTR Handle(UINT msg, WPARAM wp) {
    switch (msg) {
      case WM_INITDIALOG: Init(); return TRUE;
      case WM_COMMAND:
        switch (LOWORD(wp)) {
          case IDC_RADIO_NEW:
          case IDC_RADIO_EXISTING:
            // Only clicks count, so other radio notifications do not rerun the form's logic.
            if (HIWORD(wp) == BN_CLICKED) RadioGroup1Click();
            return TRUE;
          case IDC_BTNSELECTWORDDOC: btnSelectWordDocClick(); return TRUE;
          case IDC_BTNSTARTWORDEXPORT: btnStartWordExportClick(); return TRUE;
          case IDC_BTNCLOSE:
          case IDCANCEL:
            // Both ways out keep the typed path in the form for FormDestroy; Close ends with IDOK,
            // Escape or the title bar's close with IDCANCEL.
            form.editWordDocPath = ItemText(hwnd, IDC_EDITWORDDOCPATH);
            EndDialog(hwnd, LOWORD(wp) == IDC_BTNCLOSE ? IDOK : IDCANCEL);
            return TRUE;
        }
        break;
      case WM_DESTROY:
        // With the listener dropped and hwnd cleared, a later status update finds no window; the
        // bold font made in Init is freed with the window.
        form.SetStatusListener(nullptr);
        if (bold) DeleteObject(bold);
        bold = nullptr;
        hwnd = nullptr;
        break;
    }
    return FALSE;
  }

  void Init() {
    box.set_owner(hwnd);
    host.owner = hwnd;
    // A copy of the dialog's font, or of the default GUI font when it has none, with only the
    // weight made bold.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    LOGFONTA lf = {};
    GetObjectA(font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    bold = CreateFontIndirectA(&lf);
    for (int id : {IDC_BTNSTARTWORDEXPORT, IDC_BTNCLOSE})
      SendDlgItemMessageA(hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);

    HWND bar = GetDlgItem(hwnd, IDC_STATUSBAR1);
    // Simple mode shows one text part; WM_SIZE makes the bar lay itself out along the dialog's
    // bottom edge.
    SendMessageA(bar, SB_SIMPLE, TRUE, 0);
    SendMessageA(bar, WM_SIZE, 0, 0);
    ShowStatus(form.StatusBar1);
    form.SetStatusListener([this](const std::string& text) { ShowStatus(text); });

    // The hint of "Select".
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (tip) {
      TOOLINFOA ti = {};
      ti.cbSize = TTTOOLINFOA_V1_SIZE;
      // uId is the button's handle, and the tooltip subclasses that button to see its mouse
      // messages itself.
      ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      ti.hwnd = hwnd;
      ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(hwnd, IDC_BTNSELECTWORDDOC));
      ti.lpszText = const_cast<char*>("Select the document");
      SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    }

    // 1 checks the existing-document item; any other value checks the new one.
    CheckRadioButton(hwnd, IDC_RADIO_NEW, IDC_RADIO_EXISTING,
                     form.RadioGroup1 == 1 ? IDC_RADIO_EXISTING : IDC_RADIO_NEW);
    SetDlgItemTextA(hwnd, IDC_EDITWORDDOCPATH, form.editWordDocPath.c_str());
    ShowEnabled();
  }

  void ShowStatus(const std::string& text) {
    if (!hwnd) return;
    HWND bar = GetDlgItem(hwnd, IDC_STATUSBAR1);
    SendMessageA(bar, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
    SetWindowTextA(bar, text.c_str());  // so that WM_GETTEXT tells the simple text
    // Paints at once, since during an export the handler holds up the message loop that would
    // otherwise repaint the bar.
    UpdateWindow(bar);
  }

  void ShowEnabled() {
    EnableWindow(GetDlgItem(hwnd, IDC_EDITWORDDOCPATH), form.editWordDocPathEnabled);
    EnableWindow(GetDlgItem(hwnd, IDC_BTNSELECTWORDDOC), form.btnSelectWordDocEnabled);
  }

  void RadioGroup1Click() {
    // The check state goes into the form before its handler, and the flags the form leaves are
    // mirrored onto the controls.
    form.RadioGroup1 = IsDlgButtonChecked(hwnd, IDC_RADIO_EXISTING) == BST_CHECKED ? 1 : 0;
    form.RadioGroup1Click();
    ShowEnabled();
  }

  void btnSelectWordDocClick() {
    // The typed path goes to the form first, and whatever path the form leaves is written back to
    // the field.
    form.editWordDocPath = ItemText(hwnd, IDC_EDITWORDDOCPATH);
    form.btnSelectWordDocClick();
    SetDlgItemTextA(hwnd, IDC_EDITWORDDOCPATH, form.editWordDocPath.c_str());
  }

  void btnStartWordExportClick() {
    form.editWordDocPath = ItemText(hwnd, IDC_EDITWORDDOCPATH);
    form.RadioGroup1 = IsDlgButtonChecked(hwnd, IDC_RADIO_EXISTING) == BST_CHECKED ? 1 : 0;
    // The dialog closes only when the form reports true; otherwise it stays open.
    if (form.btnStartWordExportClick()) EndDialog(hwnd, IDOK);
  }

  std::unique_ptr<FileSystem> fs;
  Win32Host host;
  Win32MessageBox box;
  TWordExportForm form;
  std::unique_ptr<IniFile> ini;
  HWND hwnd = nullptr;
  HFONT bold = nullptr;
};

WordExportDialog::WordExportDialog(dodozed::TDataModule1& data) : impl_(std::make_unique<Impl>(data)) {}

WordExportDialog::~WordExportDialog() {
  // FormDestroy gets the ini file to write the settings back before impl_ and its members are
  // destroyed.
  if (impl_ && impl_->ini) impl_->form.FormDestroy(*impl_->ini);
}

// Blocks until a handler calls EndDialog; the same Impl, and so the form's state, serves every
// showing.
void WordExportDialog::ShowModal(HWND owner) {
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_WORDEXPORT), owner, &Impl::Proc,
                  reinterpret_cast<LPARAM>(impl_.get()));
}

namespace {

INT_PTR CALLBACK PptProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // A fresh form's defaults set the radio item and which of the path field and Select are
    // enabled.
    TPPTExportForm form;
    CheckRadioButton(dlg, IDC_RADIO_NEW, IDC_RADIO_EXISTING, form.RadioGroup1 == 1 ? IDC_RADIO_EXISTING : IDC_RADIO_NEW);
    EnableWindow(GetDlgItem(dlg, IDC_EDITWORDDOCPATH), form.editWordDocPathEnabled);
    EnableWindow(GetDlgItem(dlg, IDC_BTNSELECTWORDDOC), form.btnSelectWordDocEnabled);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

PptExportDialog::PptExportDialog() {
  // Modeless, without owner, and not shown here; the window lives until the destructor.
  hwnd_ = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PPTEXPORT), nullptr, &PptProc, 0);
}

PptExportDialog::~PptExportDialog() {
  if (hwnd_) DestroyWindow(hwnd_);
}

}  // namespace talvo::word
