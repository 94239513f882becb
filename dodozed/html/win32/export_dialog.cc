/*
 * Hosts the export form in a modal Win32 dialog and gives it the shell's copy, document opening
 * and message boxes. Impl owns the file system, shell, message box and form; its constructor loads
 * the settings from the program's own ini file and rimb4.ini, and the HtmlExportDialog destructor
 * writes them back to the own one. ShowModal hands Impl to the dialog, Proc finds it again for
 * each message and Handle dispatches to the button handlers. The target field is copied into the
 * form on Start and on Close, and the folder browser writes its choice into that field.
 */
#include "dodozed/html/win32/export_dialog.h"

#include <shellapi.h>
#include <shlobj.h>

#include <exception>
#include <memory>
#include <string>

#include "common/clock.h"
#include "common/filesystem.h"
#include "common/ini.h"
#include "common/path.h"
#include "common/text.h"
#include "common/win32/win32_util.h"
#include "common/win32/window_layout.h"
#include "dodozed/html/export_form.h"
#include "dodozed/html/win32/export_dialog_res.h"

namespace talvo::html {

namespace {

// The form's designed size; a font that needs more room makes it larger.
constexpr int kMinDialogWidth = 550;
constexpr int kMinDialogHeight = 276;

// The shell's copy: one operation for the whole pattern, no confirmations, folders created.
class ShellCopier : public FolderCopier {
 public:
  HWND owner = nullptr;
  Status CopyFiles(const std::string& source_pattern, const std::string& dest_folder) override {
    // The shell's copy walks into links; a folder that holds one is copied entry by entry
    // instead, its links as links.
    std::unique_ptr<FileSystem> fs = NewSystemFileSystem();
    if (TreeHasLinks(*fs, ExcludeTrailingBackslash(ExtractFilePath(source_pattern))))
      return RecursiveCopier(*fs).CopyFiles(source_pattern, dest_folder);
    // pFrom and pTo are lists ended by an empty entry, so the one-entry list needs two nulls after
    // its text.
    std::string from = source_pattern + std::string(2, '\0');
    std::string to = dest_folder + std::string(2, '\0');
    SHFILEOPSTRUCTA op = {};
    op.hwnd = owner;
    op.wFunc = FO_COPY;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = 0x0210;  // FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR
    int rc = SHFileOperationA(&op);
    // The operation can return 0 and still have been aborted, so both are checked; with no system
    // error code the return code is reported.
    if (rc != 0 || op.fAnyOperationsAborted) {
      DWORD err = GetLastError();
      return Status::Error("Cannot copy \"" + source_pattern + "\" to \"" + dest_folder + "\". " +
                           (err ? SystemErrorText(err) : "The copy was cancelled or failed (code " +
                                                             std::to_string(rc) + ")."));
    }
    return Status::Ok();
  }
};

class Win32Shell : public ShellPort {
 public:
  ShellCopier copier;
  FolderCopier& Copier() override { return copier; }
  void OpenDocument(const std::string& path) override {
    ShellExecuteA(copier.owner, "open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }
};

std::string ItemText(HWND dlg, int id) {
  HWND h = GetDlgItem(dlg, id);
  int n = GetWindowTextLengthA(h);
  // One extra byte for the terminator GetWindowTextA writes, then trimmed to the length; an empty
  // field gives an empty string.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  GetWindowTextA(h, &s[0], n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

std::string ProgramFolder() { return ExcludeTrailingBackslash(ExtractFilePath(ModuleFileName(nullptr))); }

}  // namespace

struct HtmlExportDialog::Impl {
  explicit Impl(dodozed::TDataModule1& data)
      : fs(NewSystemFileSystem()), form(data, *fs, shell, box, SystemClock(), ProgramFolder()) {
    // own is kept for the destructor's SaveSettings; rimb4.ini is only read here.
    own = OpenIniFile(ChangeFileExt(ModuleFileName(nullptr), ".ini"));
    std::unique_ptr<IniFile> rimb4 = OpenIniFile(ProgramFolder() + "\\rimb4.ini");
    form.LoadSettings(*own, *rimb4);
  }

  static INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    Impl* self;
    // The pointer given to DialogBoxParamA arrives with WM_INITDIALOG and is stored in the window;
    // messages before it find none and get FALSE.
    if (msg == WM_INITDIALOG) {
      self = reinterpret_cast<Impl*>(lp);
      SetWindowLongPtrA(dlg, DWLP_USER, lp);
      self->hwnd = dlg;
    } else {
      self = reinterpret_cast<Impl*>(GetWindowLongPtrA(dlg, DWLP_USER));
    }
    if (!self) return FALSE;
    // Exceptions are caught here because they must not unwind through the system's dialog code.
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
      case WM_INITDIALOG:
        Init();
        return TRUE;
      case WM_COMMAND:
        switch (LOWORD(wp)) {
          case IDC_BTNSELECTTARGETFOLDER: btnSelectTargetFolderClick(); return TRUE;
          case IDC_BTNSTARTHTMLEXPORT: btnStartHTMLExportClick(); return TRUE;
          case IDCANCEL:
            // Close also takes the typed target folder, so it is saved with the settings even
            // without an export.
            form.editTargetFolder = ItemText(hwnd, IDC_EDITTARGETFOLDER);
            EndDialog(hwnd, IDCANCEL);
            return TRUE;
        }
        break;
      case WM_DESTROY:
        // The bold font set on four controls in Init is freed only when the window goes, when they
        // no longer use it.
        if (bold) DeleteObject(bold);
        bold = nullptr;
        break;
    }
    // FALSE leaves the message to the dialog manager's default handling.
    return FALSE;
  }

  void Init() {
    // Message boxes and the shell copy get the dialog as owner, so they stay in front of it.
    box.set_owner(hwnd);
    shell.copier.owner = hwnd;
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
    LOGFONTA lf = {};
    // Without a font of its own the dialog gives null, and the default GUI font is the base of the
    // bold one.
    GetObjectA(font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    bold = CreateFontIndirectA(&lf);
    for (int id : {IDC_TEXTMODELNAME, IDC_TEXTMODELPATH, IDC_BTNSTARTHTMLEXPORT, IDCANCEL})
      SendDlgItemMessageA(hwnd, id, WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);
    // The template's size in its font, at least the designed size, centred on the screen.
    GrowWindowTo(hwnd, kMinDialogWidth, kMinDialogHeight);
    CentreOnScreen(hwnd, GetParent(hwnd));
    // FormShow fills the form's texts, which are then copied into the controls.
    form.FormShow();
    SetDlgItemTextA(hwnd, IDC_TEXTMODELNAME, form.textModelName.c_str());
    SetDlgItemTextA(hwnd, IDC_TEXTMODELPATH, form.textModelPath.c_str());
    SetDlgItemTextA(hwnd, IDC_EDITTARGETFOLDER, form.editTargetFolder.c_str());
    SetDlgItemTextA(hwnd, IDC_EDITMODELTITLE, form.editModelTitle.c_str());
  }

  static int CALLBACK BrowseProc(HWND wnd, UINT msg, LPARAM lp, LPARAM data) {
    Impl* self = reinterpret_cast<Impl*>(data);
    if (msg == BFFM_INITIALIZED && !self->browse_start.empty())
      SendMessageA(wnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(self->browse_start.c_str()));
    if (msg == BFFM_VALIDATEFAILEDA) {
      // A folder typed into the browser's field that does not exist yet: create it on request.
      std::string typed = reinterpret_cast<const char*>(lp);
      std::string text = "The folder \"" + typed + "\" does not exist.\nDo you want to create it?";
      // A nonzero result keeps the browser open for another choice; 0 accepts the typed folder.
      if (MessageBoxA(wnd, text.c_str(), "Select Directory", MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
      Status st = self->fs->MakeDirs(typed);
      if (!st.ok() || !self->fs->IsDir(typed)) {
        MessageBoxA(wnd, ("The folder could not be created. " + st.message()).c_str(), "Select Directory",
                    MB_OK | MB_ICONERROR);
        return 1;
      }
      self->browse_created = typed;
      return 0;
    }
    return 0;
  }

  void btnSelectTargetFolderClick() {
    browse_start = ExcludeTrailingBackslash(ItemText(hwnd, IDC_EDITTARGETFOLDER));
    browse_created.clear();
    char display[MAX_PATH] = {};
    BROWSEINFOA bi = {};
    bi.hwndOwner = hwnd;
    bi.pszDisplayName = display;
    bi.lpszTitle = "Select the target folder of the HTML export";
    // The new dialog style has the button that makes a new folder; the field lets the user
    // type a folder that does not exist yet (it is created after asking).
    bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_VALIDATE;
    bi.lpfn = &Impl::BrowseProc;
    bi.lParam = reinterpret_cast<LPARAM>(this);
    // The new dialog style needs COM on this thread; ole32 is loaded only for that, so the
    // program itself needs no DLL beyond the system's basic ones.
    HMODULE ole = LoadLibraryA("ole32.dll");
    using CoInit = HRESULT(WINAPI*)(LPVOID, DWORD);
    using CoUninit = void(WINAPI*)();
    auto co_init = ole ? reinterpret_cast<CoInit>(reinterpret_cast<void*>(GetProcAddress(ole, "CoInitializeEx"))) : nullptr;
    auto co_uninit = ole ? reinterpret_cast<CoUninit>(reinterpret_cast<void*>(GetProcAddress(ole, "CoUninitialize"))) : nullptr;
    // E_FAIL when ole32 or its function is missing, so the matching uninitialize below is skipped;
    // any successful result, including an already initialized thread, is balanced.
    HRESULT co = co_init ? co_init(nullptr, COINIT_APARTMENTTHREADED) : E_FAIL;
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    std::string chosen;
    if (pidl) {
      char path[MAX_PATH] = {};
      if (SHGetPathFromIDListA(pidl, path)) chosen = path;
      // The item list the browser returned is freed whether or not it yields a path.
      ILFree(pidl);
    }
    if (!browse_created.empty() && chosen.empty()) chosen = browse_created;
    if (SUCCEEDED(co) && co_uninit) co_uninit();
    if (ole) FreeLibrary(ole);
    // A cancelled browser leaves the field as it was.
    if (!chosen.empty()) SetDlgItemTextA(hwnd, IDC_EDITTARGETFOLDER, chosen.c_str());
  }

  void btnStartHTMLExportClick() {
    form.editTargetFolder = ItemText(hwnd, IDC_EDITTARGETFOLDER);
    form.editModelTitle = ItemText(hwnd, IDC_EDITMODELTITLE);
    // The wait cursor shows while the export runs synchronously on this thread.
    HCURSOR old = SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32514)));  // IDC_WAIT
    bool done = form.btnStartHTMLExportClick();
    SetCursor(old);
    // Only a finished export closes the dialog; otherwise it stays open for another try.
    if (done) EndDialog(hwnd, IDOK);
  }

  std::unique_ptr<FileSystem> fs;
  Win32Shell shell;
  Win32MessageBox box;
  THTMLexportForm form;
  std::unique_ptr<IniFile> own;
  HWND hwnd = nullptr;
  HFONT bold = nullptr;
  std::string browse_start;
  std::string browse_created;
};

HtmlExportDialog::HtmlExportDialog(dodozed::TDataModule1& data) : impl_(std::make_unique<Impl>(data)) {}

HtmlExportDialog::~HtmlExportDialog() {
  // Settings go to the own ini file opened in the constructor, skipped when it could not be
  // opened.
  if (impl_ && impl_->own) impl_->form.SaveSettings(*impl_->own);
}

void HtmlExportDialog::ShowModal(HWND owner) {
  // Blocks until EndDialog; the Impl pointer becomes the WM_INITDIALOG parameter that Proc stores.
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_HTMLEXPORT), owner, &Impl::Proc,
                  reinterpret_cast<LPARAM>(impl_.get()));
}

}  // namespace talvo::html
