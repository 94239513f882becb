// sndserv_dde_client.exe: plays the host against sndserv.exe under Wine. It connects to the
// service and topic, and runs the steps given on its command line, checking the 3022
// messages that its window receives:
//   init                      poke DdeInit with this program's window handle
//   poke ITEM TEXT            poke a text (paths as Windows paths)
//   request ITEM TEXT         the item's text must be TEXT
//   advise ITEM               starts an advise loop of the item
//   advised ITEM TEXT         an advise of the item with this text arrives
//   expect CODE [VALUE|>=N]   the next notification has this code (and value)
//   quiet MS                  no notification for MS milliseconds
//   sleep MS
//   box TEXT                  an error box of the server whose text holds TEXT: answered OK
//   chooser ok|cancel [pcm]   the format chooser: optionally picks the first PCM format, then
//                             OK or Cancel
// The transactions run on a thread of their own while the window's thread keeps dispatching
// messages, so the server's synchronous notifications reach the window during a poke.
#include <windows.h>
#include <ddeml.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kNotify = 3022;
constexpr UINT kMsgDone = WM_APP + 1;
constexpr DWORD kTimeoutMs = 15000;

struct Note {
  int32_t code;
  int32_t value;
};

std::mutex g_mutex;
std::condition_variable g_cv;
std::deque<Note> g_notes;
HWND g_window = nullptr;
DWORD g_server_pid = 0;
int g_exit = 0;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kNotify) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notes.push_back({static_cast<int32_t>(wp), static_cast<int32_t>(lp)});
    g_cv.notify_all();
    return 0;
  }
  if (msg == kMsgDone) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

DWORD g_inst = 0;
std::vector<std::string> g_advised;  // "ITEM=TEXT" of every advise, on the worker thread

HDDEDATA CALLBACK DdeCallback(UINT type, UINT, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type != XTYP_ADVDATA) return nullptr;
  char name[256] = {};
  DdeQueryStringA(g_inst, item, name, sizeof name, CP_WINANSI);
  std::string text;
  if (data) {
    DWORD size = DdeGetData(data, nullptr, 0, 0);
    text.assign(size, '\0');
    if (size) DdeGetData(data, reinterpret_cast<LPBYTE>(&text[0]), size, 0);
    text.resize(std::strlen(text.c_str()));
  }
  g_advised.push_back(std::string(name) + "=" + text);
  return reinterpret_cast<HDDEDATA>(DDE_FACK);
}

bool Fail(const std::string& text) {
  std::printf("FAIL: %s\n", text.c_str());
  std::fflush(stdout);
  return false;
}

bool TakeNote(DWORD ms, Note* note) {
  std::unique_lock<std::mutex> lock(g_mutex);
  if (!g_cv.wait_for(lock, std::chrono::milliseconds(ms), [] { return !g_notes.empty(); })) return false;
  *note = g_notes.front();
  g_notes.pop_front();
  return true;
}

struct Found {
  std::vector<HWND> windows;
  std::string want;  // a caption; empty: any dialog of the server
};

BOOL CALLBACK CollectDialogs(HWND hwnd, LPARAM lp) {
  auto* f = reinterpret_cast<Found*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  char cls[64] = {}, caption[256] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  GetWindowTextA(hwnd, caption, sizeof caption);
  if (pid == g_server_pid && IsWindowVisible(hwnd) && std::strcmp(cls, "#32770") == 0 &&
      (f->want.empty() || f->want.find(std::string("|") + caption + "|") != std::string::npos)) {
    f->windows.push_back(hwnd);
  }
  return TRUE;
}

HWND WaitForDialog(const std::string& captions) {
  for (int i = 0; i < 150; ++i) {
    Found f;
    f.want = captions;
    EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&f));
    if (!f.windows.empty()) return f.windows.front();
    Sleep(100);
  }
  return nullptr;
}

BOOL CALLBACK CollectTexts(HWND hwnd, LPARAM lp) {
  char cls[64] = {}, text[1024] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if (_stricmp(cls, "Static") == 0) {
    SendMessageA(hwnd, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    *reinterpret_cast<std::string*>(lp) += std::string(text) + "\n";
  }
  return TRUE;
}

BOOL CALLBACK CollectCombos(HWND hwnd, LPARAM lp) {
  char cls[64] = {};
  GetClassNameA(hwnd, cls, sizeof cls);
  if (_stricmp(cls, "ComboBox") == 0) reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
  return TRUE;
}

// The texts of another process's combo box are read in UTF-16 (Wine passes the ANSI form
// between processes as it is stored).
std::string ComboText(HWND combo, LRESULT i) {
  LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0 || n > 1000) return "";
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&w[0]));
  std::string s;
  for (wchar_t c : w) {
    if (c == 0) break;
    s.push_back(c < 128 ? static_cast<char>(c) : '?');
  }
  return s;
}

// Picks the item of a combo box whose text is `want` (with `exact`) or holds it, and tells the
// dialog, as a click would.
bool PickCombo(HWND dialog, HWND combo, const std::string& want, bool exact) {
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string t = ComboText(combo, i);
    if (exact ? t != want : t.find(want) == std::string::npos) continue;
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    std::printf("  picked \"%s\"\n", t.c_str());
    return true;
  }
  return false;
}

class Client {
 public:
  bool Connect() {
    if (DdeInitializeA(&inst_, DdeCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) return Fail("DdeInitialize");
    g_inst = inst_;
    // The server may still be starting (slowly, where Wine runs through an emulator).
    for (int i = 0; i < 600 && !conv_; ++i) {
      conv_ = Open();
      if (!conv_) Sleep(100);
    }
    if (!conv_) return Fail("no DDE conversation with sndserv|DdeTalvoSound");
    HWND server = FindWindowA("TSndservForm", nullptr);
    if (!server) return Fail("no window of class TSndservForm");
    GetWindowThreadProcessId(server, &g_server_pid);
    // A server that has only just started may accept the conversation before it handles its
    // items; the first answered request shows it is ready.
    std::string text;
    for (int i = 0; i < 300; ++i) {
      if (Request("DdeStop", &text, false)) return true;
      Sleep(200);
    }
    return Fail("sndserv does not answer requests");
  }

  bool Poke(const std::string& item, const std::string& text) {
    HSZ h = DdeCreateStringHandleA(inst_, item.c_str(), CP_WINANSI);
    DWORD result = 0;
    HDDEDATA r = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                                      static_cast<DWORD>(text.size() + 1), conv_, h, CF_TEXT, XTYP_POKE, kTimeoutMs,
                                      &result);
    DdeFreeStringHandle(inst_, h);
    if (!r) return Fail("poke " + item + " failed (DDE error " + std::to_string(DdeGetLastError(inst_)) + ")");
    return true;
  }

  // Under Wine's DDEML a conversation answers one request only (the server acknowledges the
  // data once more), and a second conversation does not open beside the first: each request
  // runs on a conversation of its own, and the pokes go on on a new one.
  bool Request(const std::string& item, std::string* text, bool report = true) {
    DdeDisconnect(conv_);
    conv_ = nullptr;
    HCONV conv = Open();
    if (!conv) return Fail("no DDE conversation for the request");
    HSZ h = DdeCreateStringHandleA(inst_, item.c_str(), CP_WINANSI);
    DWORD result = 0;
    HDDEDATA r = DdeClientTransaction(nullptr, 0, conv, h, CF_TEXT, XTYP_REQUEST, kTimeoutMs, &result);
    DdeFreeStringHandle(inst_, h);
    DdeDisconnect(conv);
    conv_ = Open();
    if (!conv_) return Fail("no DDE conversation after the request");
    if (!r) return report ? Fail("request " + item + " failed") : false;
    DWORD size = DdeGetData(r, nullptr, 0, 0);
    std::string s(size, '\0');
    if (size) DdeGetData(r, reinterpret_cast<LPBYTE>(&s[0]), size, 0);
    DdeFreeDataHandle(r);
    s.resize(std::strlen(s.c_str()));
    *text = s;
    return true;
  }

  HCONV Open() {
    HSZ service = DdeCreateStringHandleA(inst_, "sndserv", CP_WINANSI);
    HSZ topic = DdeCreateStringHandleA(inst_, "DdeTalvoSound", CP_WINANSI);
    HCONV conv = DdeConnect(inst_, service, topic, nullptr);
    DdeFreeStringHandle(inst_, service);
    DdeFreeStringHandle(inst_, topic);
    return conv;
  }

  bool Advise(const std::string& item) {
    HSZ h = DdeCreateStringHandleA(inst_, item.c_str(), CP_WINANSI);
    DWORD result = 0;
    HDDEDATA r = DdeClientTransaction(nullptr, 0, conv_, h, CF_TEXT, XTYP_ADVSTART, kTimeoutMs, &result);
    DdeFreeStringHandle(inst_, h);
    if (!r) return Fail("advise loop of " + item + " refused");
    return true;
  }

  // Dispatches this thread's DDE messages until the item's advise with the text has come.
  bool WaitAdvised(const std::string& want) {
    for (int i = 0; i < 100; ++i) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      for (const std::string& a : g_advised) {
        if (a == want) return true;
      }
      Sleep(50);
    }
    std::string seen;
    for (const std::string& a : g_advised) seen += " [" + a + "]";
    return Fail("no advise " + want + "; seen:" + seen);
  }

  void Disconnect() {
    if (conv_) DdeDisconnect(conv_);
    if (inst_) DdeUninitialize(inst_);
  }

 private:
  DWORD inst_ = 0;
  HCONV conv_ = nullptr;
};

bool Run(const std::vector<std::string>& args) {
  Client client;
  if (!client.Connect()) return false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& op = args[i];
    auto arg = [&](size_t k) -> std::string { return i + k < args.size() ? args[i + k] : std::string(); };
    std::printf("step: %s %s %s\n", op.c_str(), arg(1).c_str(), op == "poke" || op == "request" || op == "advised" ? arg(2).c_str() : "");
    std::fflush(stdout);
    if (op == "init") {
      const std::string handle = std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_window)));
      if (!client.Poke("DdeInit", handle)) return false;
    } else if (op == "poke") {
      if (!client.Poke(arg(1), arg(2))) return false;
      i += 2;
    } else if (op == "request") {
      std::string text;
      if (!client.Request(arg(1), &text)) return false;
      if (text != arg(2)) return Fail(arg(1) + " answers \"" + text + "\", not \"" + arg(2) + "\"");
      i += 2;
    } else if (op == "expect") {
      Note n;
      if (!TakeNote(kTimeoutMs, &n)) return Fail("no notification, expected code " + arg(1));
      std::printf("  got %d %d\n", n.code, n.value);
      if (n.code != std::atoi(arg(1).c_str())) return Fail("code " + std::to_string(n.code) + ", expected " + arg(1));
      const std::string v = arg(2);
      const bool has_value = !v.empty() && (v[0] == '-' || v[0] == '>' || (v[0] >= '0' && v[0] <= '9'));
      if (has_value) {
        if (v.rfind(">=", 0) == 0 ? n.value < std::atoi(v.c_str() + 2) : n.value != std::atoi(v.c_str())) {
          return Fail("value " + std::to_string(n.value) + ", expected " + v);
        }
        ++i;
      }
      ++i;
    } else if (op == "quiet") {
      Note n;
      if (TakeNote(static_cast<DWORD>(std::atoi(arg(1).c_str())), &n)) {
        return Fail("unexpected notification " + std::to_string(n.code) + " " + std::to_string(n.value));
      }
      ++i;
    } else if (op == "advise") {
      if (!client.Advise(arg(1))) return false;
      ++i;
    } else if (op == "advised") {
      if (!client.WaitAdvised(arg(1) + "=" + arg(2))) return false;
      i += 2;
    } else if (op == "sleep") {
      Sleep(static_cast<DWORD>(std::atoi(arg(1).c_str())));
      ++i;
    } else if (op == "box") {
      HWND box = WaitForDialog("");
      if (!box) return Fail("no error box");
      std::string texts;
      EnumChildWindows(box, CollectTexts, reinterpret_cast<LPARAM>(&texts));
      std::printf("  box: %s", texts.c_str());
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      if (texts.find(arg(1)) == std::string::npos) return Fail("the box does not say \"" + arg(1) + "\"");
      ++i;
    } else if (op == "chooser") {
      // Windows shows the title we give; Wine's chooser keeps its own caption.
      HWND dlg = WaitForDialog("|Select audio format|Sound Selection|");
      if (!dlg) return Fail("no format chooser");
      char caption[256] = {};
      GetWindowTextA(dlg, caption, sizeof caption);
      std::printf("  chooser: \"%s\"\n", caption);
      size_t used = 1;
      if (arg(2) == "pcm") {
        std::vector<HWND> combos;
        EnumChildWindows(dlg, CollectCombos, reinterpret_cast<LPARAM>(&combos));
        // The combo boxes in order: name, format tag, format.
        if (combos.size() < 2) return Fail("the chooser has no format boxes");
        HWND tags = combos[combos.size() - 2], formats = combos.back();
        if (!PickCombo(dlg, tags, "PCM", true)) return Fail("no PCM in the chooser");
        Sleep(200);
        if (!PickCombo(dlg, formats, "22050 Hz; 16", false)) return Fail("no 22050 Hz 16-bit PCM in the chooser");
        ++used;
      }
      Sleep(200);
      PostMessageA(dlg, WM_COMMAND, arg(1) == "ok" ? IDOK : IDCANCEL, 0);
      i += used;
    } else {
      return Fail("unknown step " + op);
    }
  }
  client.Disconnect();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SndservTestClient";
  RegisterClassA(&wc);
  g_window = CreateWindowExA(0, "SndservTestClient", "sndserv test client", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                             nullptr, nullptr, wc.hInstance, nullptr);
  if (!g_window) return Fail("CreateWindow"), 2;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::thread worker([&] {
    g_exit = Run(args) ? 0 : 1;
    PostMessageA(g_window, kMsgDone, 0, 0);
  });
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  worker.join();
  if (g_exit == 0) std::printf("ok\n");
  return g_exit;
}
