// sndserv.exe: the hidden voice recorder. A DDE server for the topic DdeTalvoSound whose
// items drive sndserv::SndservForm; notifications go to the client window as message 3022.
#include <windows.h>

#include <cstring>
#include <deque>
#include <string>

#include "common/text.h"
#include "common/win32/win32_util.h"
#include "sndserv/sndserv_form.h"
#include "sndserv/win32/audio_win32.h"
#include "sndserv/win32/dde_server.h"

namespace {

using sndserv::SndservForm;
using sndserv::WaveFormat;

constexpr UINT kMsgFormat = WM_APP + 1;     // the format poke, run after its acknowledgement
constexpr UINT kMsgShowError = WM_APP + 2;  // an error box, shown after the current event
constexpr UINT kMsgAdvise = WM_APP + 3;     // advise loops of the items poked meanwhile
// How long a notification waits for the client window. The client is called synchronously and
// in order, as it relies on; a window that does not take the message in time (its thread hung
// or busy) misses it, and one that the system knows to be hung is not waited for at all.
constexpr UINT kNotifyTimeoutMs = 2000;

class SndservWindow : public sndserv::FormView, public sndserv::DdeServer::Handler {
 public:
  SndservWindow() : files_(sndserv::NewSystemSoundFiles()), form_(*this, devices_, *files_) {}

  void set_server(sndserv::DdeServer* server) { server_ = server; }

  bool Create(HINSTANCE instance, const std::string& name) {
    name_ = name;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &SndservWindow::Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "TSndservForm";
    if (!RegisterClassA(&wc)) return false;
    // No border, no border icons, 2 x 2 pixels, minimised and never shown except around the
    // format chooser.
    hwnd_ = CreateWindowExA(WS_EX_TOOLWINDOW, "TSndservForm", "", WS_POPUP | WS_MINIMIZE, 0, 0, 2, 2, nullptr,
                            nullptr, instance, this);
    return hwnd_ != nullptr;
  }

  // DdeServer::Handler
  bool Poke(const std::string& item, const std::string& text) override {
    std::string old;
    if (!form_.ItemText(item, &old)) return false;
    advise_.push_back(item);
    PostMessageA(hwnd_, kMsgAdvise, 0, 0);
    if (talvo::SameText(item, "DdeFormat")) {
      // The chooser waits for the user: the poke is acknowledged first, so the host does not
      // wait on the dialog.
      format_texts_.push_back(text);
      PostMessageA(hwnd_, kMsgFormat, 0, 0);
      return true;
    }
    return form_.Poke(item, text);
  }
  bool Text(const std::string& item, std::string* text) override { return form_.ItemText(item, text); }

  // FormView
  void Notify(uint32_t client, int32_t code, int32_t value) override {
    // Window handles are 32-bit values on every Windows; widen as the system does.
    HWND target = reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<int32_t>(client)));
    if (!IsWindow(target)) return;
    DWORD_PTR result = 0;
    SendMessageTimeoutA(target, sndserv::kNotifyMessage, static_cast<WPARAM>(static_cast<uint32_t>(code)),
                        static_cast<LPARAM>(value), SMTO_ABORTIFHUNG | SMTO_BLOCK, kNotifyTimeoutMs, &result);
  }
  void ShowNormal() override { ShowWindow(hwnd_, SW_SHOWNORMAL); }
  void MinimizeAndHide() override {
    ShowWindow(hwnd_, SW_MINIMIZE);
    ShowWindow(hwnd_, SW_HIDE);
  }
  bool ChooseFormat(const std::string& title, WaveFormat* format) override {
    return sndserv::ChooseFormatDialog(hwnd_, title, format);
  }
  void FocusChooser() override { EnumThreadWindows(GetCurrentThreadId(), &SndservWindow::FocusDialog, 0); }
  void Close() override { PostMessageA(hwnd_, WM_CLOSE, 0, 0); }
  // The program ends: a recording still running is finished (the message loop can end with
  // pokes handled after the window was closed).
  void Shutdown() { form_.FormClose(); }
  void ShowError(const std::string& text) override {
    errors_.push_back(text);
    PostMessageA(hwnd_, kMsgShowError, 0, 0);
  }

 private:
  // The chooser is a dialog of this thread.
  static BOOL CALLBACK FocusDialog(HWND w, LPARAM) {
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") != 0 || !IsWindowVisible(w)) return TRUE;
    SetForegroundWindow(w);
    BringWindowToTop(w);
    return FALSE;
  }

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    }
    auto* self = reinterpret_cast<SndservWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
      case kMsgFormat:
        while (!self->format_texts_.empty()) {
          std::string text = self->format_texts_.front();
          self->format_texts_.pop_front();
          self->form_.Poke("DdeFormat", text);
        }
        return 0;
      case kMsgShowError:
        while (!self->errors_.empty()) {
          std::string text = self->errors_.front();
          self->errors_.pop_front();
          MessageBoxA(nullptr, text.c_str(), self->name_.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
        }
        return 0;
      case kMsgAdvise:
        while (!self->advise_.empty()) {
          std::string item = self->advise_.front();
          self->advise_.pop_front();
          if (self->server_) self->server_->Advise(item);
        }
        return 0;
      case WM_ENDSESSION:
        if (wp) self->form_.FormClose();
        return 0;
      case WM_CLOSE:
        self->form_.FormClose();
        DestroyWindow(hwnd);
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
  }

  std::string name_;
  HWND hwnd_ = nullptr;
  sndserv::Win32AudioDevices devices_;
  std::unique_ptr<sndserv::SoundFiles> files_;
  SndservForm form_;
  std::deque<std::string> format_texts_;
  std::deque<std::string> errors_;
  std::deque<std::string> advise_;
  sndserv::DdeServer* server_ = nullptr;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The service is the program file's name without folder and extension.
  const std::string service = talvo::ChangeFileExt(talvo::ExtractFileName(talvo::ModuleFileName(nullptr)), "");
  SndservWindow window;
  if (!window.Create(instance, service)) return 1;
  sndserv::DdeServer server;
  window.set_server(&server);
  if (!server.Start(service, sndserv::kTopic, &window)) {
    MessageBoxA(nullptr, "The DDE service could not be registered.", service.c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  window.set_server(nullptr);
  server.Stop();
  window.Shutdown();
  return 0;
}
