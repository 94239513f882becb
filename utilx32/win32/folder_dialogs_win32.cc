// The folder browser on Windows: SHBrowseForFolder with a callback that forwards its
// notifications to TFolderBrowser.
#include "utilx32/win32/utilx32_win32.h"

#include <objbase.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/win32/window_layout.h"
#include "utilx32/folder_dialogs.h"

namespace talvo {
namespace {

struct BrowseState {
  TFolderBrowser* model = nullptr;
  bool selecting_initial = false;
  std::optional<bool> ok_wanted;  // our choice for the OK button, when we have one
  WNDPROC old_proc = nullptr;
};

// Some shells check the OK button themselves after the selection-change callback and would
// undo our choice; a message posted from the callback applies it again after them.
const UINT kApplyOkState = WM_APP + 0x2F1;
const char kStateProp[] = "utilx32.BrowseState";

LRESULT CALLBACK BrowseDialogProc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* state = static_cast<BrowseState*>(GetPropA(dlg, kStateProp));
  if (!state) return DefWindowProcW(dlg, msg, wparam, lparam);
  WNDPROC old = state->old_proc;
  if (msg == kApplyOkState) {
    if (state->ok_wanted) SendMessageW(dlg, BFFM_ENABLEOK, 0, *state->ok_wanted ? TRUE : FALSE);
    return 0;
  }
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrW(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    RemovePropA(dlg, kStateProp);
  }
  return CallWindowProcW(old, dlg, msg, wparam, lparam);
}

void Subclass(HWND dlg, BrowseState* state) {
  SetPropA(dlg, kStateProp, state);
  state->old_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(dlg, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BrowseDialogProc)));
  if (!state->old_proc) RemovePropA(dlg, kStateProp);
}

// The shell item of a folder path, parsed by the desktop folder; nullptr when it cannot be
// parsed. The caller frees it with CoTaskMemFree.
LPITEMIDLIST ParseFolder(const std::string& path) {
  IShellFolder* desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return nullptr;
  int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(n > 0 ? n : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), n);
  LPITEMIDLIST pidl = nullptr;
  ULONG eaten = 0;
  if (FAILED(desktop->ParseDisplayName(nullptr, nullptr, wide.data(), &eaten, &pidl, nullptr))) pidl = nullptr;
  desktop->Release();
  return pidl;
}

void EnableOk(HWND dlg, BrowseState* state, const std::optional<bool>& enable) {
  state->ok_wanted = enable;
  if (!enable) return;
  SendMessageA(dlg, BFFM_ENABLEOK, 0, *enable ? TRUE : FALSE);
  if (state->old_proc) PostMessageA(dlg, kApplyOkState, 0, 0);
}

int CALLBACK BrowseCallback(HWND dlg, UINT msg, LPARAM lparam, LPARAM data) {
  auto* state = reinterpret_cast<BrowseState*>(data);
  TFolderBrowser& model = *state->model;
  switch (msg) {
    case BFFM_INITIALIZED:
      Subclass(dlg, state);
      // A browser without an owner opens centred on the screen, not in a corner.
      if (!GetWindow(dlg, GW_OWNER)) CentreOnScreen(dlg, ActiveWindowNear(dlg));
      if (!model.initial_folder().empty()) {
        state->selecting_initial = true;
        if (LPITEMIDLIST pidl = ParseFolder(model.initial_folder())) {
          SendMessageA(dlg, BFFM_SETSELECTIONA, FALSE, reinterpret_cast<LPARAM>(pidl));
          CoTaskMemFree(pidl);
        }
        SendMessageA(dlg, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(model.initial_folder().c_str()));
        state->selecting_initial = false;
      }
      EnableOk(dlg, state, model.OnInitialized());
      break;
    case BFFM_SELCHANGED: {
      char path[MAX_PATH + 1] = "";
      if (!lparam || !SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lparam), path)) path[0] = '\0';
      if (path[0]) SendMessageA(dlg, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
      EnableOk(dlg, state, model.OnSelectionChanged(path, state->selecting_initial));
      break;
    }
    default:
      break;
  }
  return 0;
}

}  // namespace

bool BrowseForFolder(HWND owner, const std::string& title, const std::string& initial_folder, bool create_mode,
                     const std::vector<std::string>& required, std::string* answer) {
  // The dialog needs a single-threaded apartment; a thread that is in another one gets none.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return false;
  auto fs = NewSystemFileSystem();
  TFolderBrowser model(*fs, title, initial_folder, create_mode, required);
  BrowseState state;
  state.model = &model;
  char display_name[MAX_PATH + 1] = "";
  BROWSEINFOA bi = {};
  bi.hwndOwner = owner;
  bi.pidlRoot = nullptr;
  bi.pszDisplayName = display_name;
  bi.lpszTitle = model.title().c_str();
  bi.ulFlags = model.BrowseFlags();
  bi.lpfn = BrowseCallback;
  bi.lParam = reinterpret_cast<LPARAM>(&state);
  LPITEMIDLIST item = SHBrowseForFolderA(&bi);
  std::string path;
  if (item) {
    char buf[MAX_PATH + 1] = "";
    if (SHGetPathFromIDListA(item, buf)) path = buf;
    CoTaskMemFree(item);
  }
  *answer = model.Answer(item != nullptr, path);
  CoUninitialize();
  return !answer->empty();
}

}  // namespace talvo
