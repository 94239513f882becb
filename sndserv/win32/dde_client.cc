// sndserv_dde_client.exe: plays the host against sndserv.exe under Wine. It connects to the
// service and topic, and runs the steps given on its command line (or, with --script FILE, the
// rows of a file: "row NAME" starts a row, "#" a comment, words are split at blanks and a
// "double-quoted text" is one word), checking the 3022 messages that its window receives:
//   init                      poke DdeInit with this program's window handle
//   hang                      poke DdeInit with a window whose thread never handles messages
//   poke ITEM TEXT            poke a text (paths as Windows paths); poke? tolerates a failure
//   request ITEM TEXT         the item's text must be TEXT
//   advise ITEM               starts an advise loop of the item
//   advised ITEM TEXT         an advise of the item with this text arrives
//   expect CODE [VALUE|>=N]   the next notification has this code (and value)
//   timed LO..HI              the last notification came LO to HI ms after the last poke
//   quiet MS                  no notification for MS milliseconds
//   sleep MS
//   box TEXT                  an error box of the server whose text holds TEXT: answered OK
//   chooser ok|cancel         the format chooser, answered OK or Cancel
//   chooser pick TAG FORMAT   the format chooser: the format tag TAG, the first format whose
//                             text holds FORMAT, then OK
//   nodialog MS               no dialog of the server comes up for MS milliseconds
//   hold PATH / release       another program holds the file open (sharing everything)
//   cycles N PATH             N recordings into PATH, each started (3) and stopped (2)
//   memory / growth <=KB      notes the server's private memory / it grew by at most KB
// A watcher thread looks at every dialog the server shows, for the whole run: a box that no
// "box" step answers, and a chooser that no DdeFormat poke asked for, fail the run.
// The transactions run on a thread of their own while the window's thread keeps dispatching
// messages, so the server's synchronous notifications reach the window during a poke.
#include <windows.h>
#include <ddeml.h>

#include <psapi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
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

using Clock = std::chrono::steady_clock;

struct Note {
  int32_t code;
  int32_t value;
  Clock::time_point at;
};

std::mutex g_mutex;
std::condition_variable g_cv;
std::deque<Note> g_notes;
HWND g_window = nullptr;
std::atomic<DWORD> g_server_pid{0};
const Clock::time_point g_start = Clock::now();
int g_exit = 0;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kNotify) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_notes.push_back({static_cast<int32_t>(wp), static_cast<int32_t>(lp), Clock::now()});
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

bool SameName(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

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
  for (LRESULT i = 0; i < count; ++i) std::printf("  offered: \"%s\"\n", ComboText(combo, i).c_str());
  return false;
}


// The server's dialogs, as the watcher has seen them.
bool IsChooserCaption(const std::string& caption) {
  // Windows shows the title we give; Wine's chooser keeps its own caption.
  return caption == "Select audio format" || caption == "Sound Selection";
}

struct Dialog {
  HWND hwnd;
  std::string caption, texts;
  bool chooser = false;
  bool claimed = false;
  bool gone = false;
  Clock::time_point seen;
};

class Watcher {
 public:
  void Start() {
    thread_ = std::thread([this] {
      while (!stop_) {
        Scan();
        Sleep(50);
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    Scan();
  }
  // A DdeFormat poke: a chooser may come up.
  void ExpectChooser() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++choosers_expected_;
  }
  // Waits for a dialog of the kind that no step has answered yet, and claims it.
  HWND Claim(bool chooser, DWORD ms, std::string* texts = nullptr) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Dialog& d : dialogs_) {
          if (d.claimed || d.gone || d.chooser != chooser) continue;
          d.claimed = true;
          if (chooser && choosers_expected_ > 0) --choosers_expected_;
          if (texts) *texts = d.texts;
          return d.hwnd;
        }
      }
      Sleep(50);
    }
    return nullptr;
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return dialogs_.size();
  }
  // What went wrong so far (empty when nothing).
  std::string Problems(bool final) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out = problems_;
    if (final) {
      for (const Dialog& d : dialogs_) {
        if (!d.claimed && !d.chooser) out += "a box nobody asked for: \"" + d.caption + "\" " + d.texts + "\n";
      }
    }
    return out;
  }

 private:
  static BOOL CALLBACK Collect(HWND hwnd, LPARAM lp) {
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    char cls[64] = {};
    GetClassNameA(hwnd, cls, sizeof cls);
    if (pid != 0 && pid == g_server_pid && IsWindowVisible(hwnd) && std::strcmp(cls, "#32770") == 0) {
      reinterpret_cast<std::vector<HWND>*>(lp)->push_back(hwnd);
    }
    return TRUE;
  }

  void Scan() {
    std::vector<HWND> now;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&now));
    std::lock_guard<std::mutex> lock(mutex_);
    for (Dialog& d : dialogs_) {
      if (!d.gone && std::find(now.begin(), now.end(), d.hwnd) == now.end()) d.gone = true;
    }
    size_t choosers = 0;
    for (HWND w : now) {
      auto it = std::find_if(dialogs_.begin(), dialogs_.end(), [&](const Dialog& d) { return !d.gone && d.hwnd == w; });
      if (it == dialogs_.end()) {
        Dialog d;
        d.hwnd = w;
        char caption[256] = {};
        GetWindowTextA(w, caption, sizeof caption);
        d.caption = caption;
        d.chooser = IsChooserCaption(d.caption);
        EnumChildWindows(w, CollectTexts, reinterpret_cast<LPARAM>(&d.texts));
        d.seen = Clock::now();
        std::printf("  [watcher] dialog \"%s\": %s\n", d.caption.c_str(), d.texts.c_str());
        std::fflush(stdout);
        if (d.chooser && choosers_expected_ == 0) problems_ += "a format chooser nobody asked for\n";
        dialogs_.push_back(d);
        it = dialogs_.end() - 1;
      }
      if (it->chooser) ++choosers;
      // A box that no step answers in time is answered here, so the run goes on and fails.
      if (!it->chooser && !it->claimed && Clock::now() - it->seen > std::chrono::seconds(8)) {
        it->claimed = true;
        problems_ += "a box nobody asked for: \"" + it->caption + "\" " + it->texts + "\n";
        PostMessageA(w, WM_COMMAND, IDOK, 0);
      }
    }
    if (choosers > 1) problems_ += "two format choosers at once\n";
  }

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Dialog> dialogs_;
  int choosers_expected_ = 0;
  std::string problems_;
};

Watcher g_watcher;

// A window whose thread never handles a message: a hung host.
HWND HungWindow() {
  static HWND hung = nullptr;
  if (hung) return hung;
  HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::thread([ready] {
    hung = CreateWindowExA(0, "SndservTestClient", "hung", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
    SetEvent(ready);
    for (;;) Sleep(INFINITE);
  }).detach();
  WaitForSingleObject(ready, 10000);
  CloseHandle(ready);
  return hung;
}

SIZE_T ServerPrivateBytes() {
  HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, g_server_pid);
  if (!p) return 0;
  PROCESS_MEMORY_COUNTERS_EX pmc = {};
  pmc.cb = sizeof pmc;
  SIZE_T bytes = 0;
  // Wine leaves PrivateUsage 0; its PagefileUsage is the private memory in use.
  if (GetProcessMemoryInfo(p, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof pmc)) {
    bytes = pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
  }
  CloseHandle(p);
  return bytes;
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
    DWORD pid = 0;
    GetWindowThreadProcessId(server, &pid);
    g_server_pid = pid;
    // A server that has only just started may accept the conversation before it handles its
    // items; the first answered request shows it is ready.
    std::string text;
    for (int i = 0; i < 300; ++i) {
      if (Request("DdeStop", &text, false)) return true;
      Sleep(200);
    }
    return Fail("sndserv does not answer requests");
  }

  bool Poke(const std::string& item, const std::string& text, bool report = true) {
    HSZ h = DdeCreateStringHandleA(inst_, item.c_str(), CP_WINANSI);
    DWORD result = 0;
    HDDEDATA r = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                                      static_cast<DWORD>(text.size() + 1), conv_, h, CF_TEXT, XTYP_POKE, kTimeoutMs,
                                      &result);
    DdeFreeStringHandle(inst_, h);
    if (!r) {
      return report ? Fail("poke " + item + " failed (DDE error " + std::to_string(DdeGetLastError(inst_)) + ")") : false;
    }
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

// Splits a script into words: blanks separate them, "double quotes" hold blanks, "#" starts
// a comment to the end of its line.
std::vector<std::string> ScriptWords(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '#') {
      while (i < text.size() && text[i] != '\n') ++i;
    } else if (c == '"') {
      const size_t close = text.find('"', i + 1);
      const size_t stop = close == std::string::npos ? text.size() : close;
      words.push_back(text.substr(i + 1, stop - i - 1));
      i = stop + 1;
    } else {
      size_t j = i;
      while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' && text[j] != '\n') ++j;
      words.push_back(text.substr(i, j - i));
      i = j;
    }
  }
  return words;
}

bool Run(const std::vector<std::string>& args) {
  Client client;
  if (!client.Connect()) return false;
  g_watcher.Start();
  Clock::time_point last_poke = Clock::now(), last_note = Clock::now();
  HANDLE held = INVALID_HANDLE_VALUE;
  SIZE_T memory = 0;
  std::string row;
  auto run = [&]() -> bool {
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string problems = g_watcher.Problems(false);
      if (!problems.empty()) return Fail(problems);
      const std::string& op = args[i];
      auto arg = [&](size_t k) -> std::string { return i + k < args.size() ? args[i + k] : std::string(); };
      std::printf("step %.2f: %s %s %s\n", std::chrono::duration<double>(Clock::now() - g_start).count(), op.c_str(),
                  arg(1).c_str(), op == "poke" || op == "poke?" || op == "request" || op == "advised" ? arg(2).c_str() : "");
      std::fflush(stdout);
      if (op == "row") {
        row = arg(1);
        std::printf("=== row: %s (at %.1f s)\n", row.c_str(),
                    std::chrono::duration<double>(Clock::now() - g_start).count());
        ++i;
      } else if (op == "init" || op == "hang") {
        HWND w = op == "init" ? g_window : HungWindow();
        if (!w) return Fail("no window for DdeInit");
        const std::string handle = std::to_string(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w)));
        if (!client.Poke("DdeInit", handle)) return false;
      } else if (op == "poke" || op == "poke?") {
        if (SameName(arg(1), "DdeFormat")) g_watcher.ExpectChooser();
        last_poke = Clock::now();
        if (!client.Poke(arg(1), arg(2), op == "poke") && op == "poke") return false;
        i += 2;
      } else if (op == "request") {
        std::string text;
        if (!client.Request(arg(1), &text)) return false;
        if (text != arg(2)) return Fail(arg(1) + " answers \"" + text + "\", not \"" + arg(2) + "\"");
        i += 2;
      } else if (op == "expect") {
        Note n;
        if (!TakeNote(kTimeoutMs, &n)) return Fail("no notification, expected code " + arg(1));
        last_note = n.at;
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
      } else if (op == "timed") {
        const std::string range = arg(1);
        const long lo = std::atol(range.c_str()), hi = std::atol(range.c_str() + range.find("..") + 2);
        const long took =
            static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(last_note - last_poke).count());
        std::printf("  %ld ms\n", took);
        if (took < lo || took > hi) return Fail("took " + std::to_string(took) + " ms, not " + range);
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
        std::string texts;
        HWND box = g_watcher.Claim(false, kTimeoutMs, &texts);
        if (!box) return Fail("no error box");
        std::printf("  box: %s", texts.c_str());
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        if (texts.find(arg(1)) == std::string::npos) return Fail("the box does not say \"" + arg(1) + "\"");
        ++i;
      } else if (op == "chooser") {
        HWND dlg = g_watcher.Claim(true, kTimeoutMs);
        if (!dlg) return Fail("no format chooser");
        char caption[256] = {};
        GetWindowTextA(dlg, caption, sizeof caption);
        std::printf("  chooser: \"%s\"\n", caption);
        size_t used = 1;
        if (arg(1) == "pick") {
          std::vector<HWND> combos;
          EnumChildWindows(dlg, CollectCombos, reinterpret_cast<LPARAM>(&combos));
          // The combo boxes in order: name, format tag, format.
          if (combos.size() < 2) return Fail("the chooser has no format boxes");
          HWND tags = combos[combos.size() - 2], formats = combos.back();
          if (!PickCombo(dlg, tags, arg(2), true)) return Fail("no " + arg(2) + " in the chooser");
          Sleep(200);
          if (!PickCombo(dlg, formats, arg(3), false)) return Fail("no " + arg(3) + " among the " + arg(2) + " formats");
          used += 2;
        }
        Sleep(200);
        PostMessageA(dlg, WM_COMMAND, arg(1) == "cancel" ? IDCANCEL : IDOK, 0);
        i += used;
      } else if (op == "nodialog") {
        const size_t before = g_watcher.Count();
        Sleep(static_cast<DWORD>(std::atoi(arg(1).c_str())));
        if (g_watcher.Count() != before) return Fail("a dialog came up");
        ++i;
      } else if (op == "hold") {
        held = CreateFileA(arg(1).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (held == INVALID_HANDLE_VALUE) return Fail("cannot open " + arg(1));
        ++i;
      } else if (op == "release") {
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
      } else if (op == "cycles") {
        const int n = std::atoi(arg(1).c_str());
        for (int k = 0; k < n; ++k) {
          Note note;
          if (!client.Poke("DdeRecord", arg(2))) return false;
          if (!TakeNote(kTimeoutMs, &note) || note.code != 3) return Fail("cycle " + std::to_string(k) + ": no 3");
          if (!client.Poke("DdeStop", "x")) return false;
          if (!TakeNote(kTimeoutMs, &note) || note.code != 2) return Fail("cycle " + std::to_string(k) + ": no 2");
        }
        std::printf("  %d recordings\n", n);
        i += 2;
      } else if (op == "memory") {
        memory = ServerPrivateBytes();
        std::printf("  private memory %lu KB\n", static_cast<unsigned long>(memory / 1024));
        if (memory == 0) return Fail("the server's memory cannot be read");
      } else if (op == "growth") {
        const SIZE_T now = ServerPrivateBytes();
        const long grown = (static_cast<long>(now) - static_cast<long>(memory)) / 1024;
        std::printf("  private memory %lu KB, grown by %ld KB\n", static_cast<unsigned long>(now / 1024), grown);
        if (grown > std::atol(arg(1).c_str() + 2)) return Fail("the server's memory grew by " + std::to_string(grown) + " KB");
        ++i;
      } else {
        return Fail("unknown step " + op);
      }
    }
    return true;
  };
  bool ok = run();
  g_watcher.Stop();
  if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
  if (!ok && !row.empty()) std::printf("FAIL: in row \"%s\"\n", row.c_str());
  const std::string problems = g_watcher.Problems(true);
  if (ok && !problems.empty()) ok = Fail(problems);
  client.Disconnect();
  return ok;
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
  if (args.size() == 2 && args[0] == "--script") {
    std::FILE* f = std::fopen(args[1].c_str(), "rb");
    if (!f) return Fail("cannot read " + args[1]), 2;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    args = ScriptWords(text);
  }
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
