// hostsim clpetal CAPTURE DLL: replays captured cl2ptl calls into the real library, as the
// host does: LoadLibrary, GetProcAddress("cl2ptl"), one call per captured entry. A watcher
// thread answers the library's message boxes with OK and reports each one on standard output
// as "hostsim: message box: <caption>: <text>" (line breaks written as \n).
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Cl2ptl = void(__cdecl*)(const char*);

// data and is_null are parallel, one entry per captured call, in file order.
struct Capture {
  std::vector<std::string> data;  // each followed by three zero bytes
  std::vector<bool> is_null;
};

// Each entry is a 4-byte little-endian length and that many bytes, or a length of 0xFFFFFFFF for a
// null argument. For example, 03 00 00 00 'a' 'b' 'c' gives one entry "abc". A cut-short length or
// body returns false, with the entries read so far left in out.
bool ReadCapture(const char* path, Capture* out) {
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 4) return false;
    uint32_t len = 0;
    for (int i = 0; i < 4; ++i)
      len |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[pos + i])) << (8 * i);
    pos += 4;
    if (len == 0xFFFFFFFFu) {
      // A null entry still gets a string so both vectors keep the same length; its bytes are never
      // passed.
      out->data.emplace_back(3, '\0');
      out->is_null.push_back(true);
      continue;
    }
    if (len > bytes.size() - pos) return false;
    out->data.push_back(bytes.substr(pos, len) + std::string(3, '\0'));
    out->is_null.push_back(false);
    pos += len;
  }
  return true;
}

std::string WindowText(HWND hwnd) {
  char buf[1024];
  int n = GetWindowTextA(hwnd, buf, sizeof buf);
  return std::string(buf, n > 0 ? n : 0);
}

std::string ClassOf(HWND hwnd) {
  char buf[64];
  int n = GetClassNameA(hwnd, buf, sizeof buf);
  return std::string(buf, n > 0 ? n : 0);
}

struct BoxSearch {
  DWORD pid;
  std::vector<HWND> found;
};

// Keeps visible top-level windows of this process with the system dialog class that message boxes
// use; returning TRUE continues the enumeration.
BOOL CALLBACK FindBoxes(HWND hwnd, LPARAM lp) {
  auto* s = reinterpret_cast<BoxSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  if (pid == s->pid && IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770") s->found.push_back(hwnd);
  return TRUE;
}

// A message box's text sits in its Static children; empty ones are skipped and the rest are joined
// with single spaces.
BOOL CALLBACK CollectStatic(HWND hwnd, LPARAM lp) {
  auto* text = reinterpret_cast<std::string*>(lp);
  if (ClassOf(hwnd) == "Static") {
    std::string t = WindowText(hwnd);
    if (!t.empty()) {
      if (!text->empty()) text->push_back(' ');
      *text += t;
    }
  }
  return TRUE;
}

// Drops CR and writes LF as a backslash and n, so "a\r\nb" is printed as a\nb on one line.
std::string OneLine(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') continue;
    if (s[i] == '\n') {
      out += "\\n";
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

int HostsimUsageError(std::string_view why);  // main.cc

// argv starts after the mode: argv[0] is the capture and argv[1] the library.
int RunClpetalCalls(int argc, char** argv) {
  if (argc != 2) return HostsimUsageError("clpetal takes a capture and a library");
  Capture capture;
  if (!ReadCapture(argv[0], &capture)) {
    std::fprintf(stderr, "hostsim: cannot read capture %s\n", argv[0]);
    return 1;
  }
  HMODULE lib = LoadLibraryA(argv[1]);
  if (lib == nullptr) {
    std::fprintf(stderr, "hostsim: cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  auto cl2ptl = reinterpret_cast<Cl2ptl>(reinterpret_cast<void*>(GetProcAddress(lib, "cl2ptl")));
  if (cl2ptl == nullptr) {
    std::fprintf(stderr, "hostsim: %s exports no cl2ptl\n", argv[1]);
    FreeLibrary(lib);
    return 1;
  }

  std::atomic<bool> done{false};
  std::atomic<int> boxes{0};
  // The calls run on this thread, and a modal box blocks it, so a separate thread polls every 50
  // ms to find and close boxes.
  std::thread watcher([&] {
    std::set<HWND> answered;
    while (!done) {
      BoxSearch s{GetCurrentProcessId(), {}};
      EnumWindows(FindBoxes, reinterpret_cast<LPARAM>(&s));
      for (HWND box : s.found) {
        // A box stays listed until it processes the posted OK, so answered keeps it from being
        // reported twice.
        if (answered.count(box)) continue;
        answered.insert(box);
        std::string text;
        EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
        std::printf("hostsim: message box: %s: %s\n", WindowText(box).c_str(), OneLine(text).c_str());
        std::fflush(stdout);
        ++boxes;
        // Posting returns at once; WM_COMMAND with IDOK closes the dialog as if OK were pressed.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
      }
      Sleep(50);
    }
  });

  for (size_t i = 0; i < capture.data.size(); ++i)
    cl2ptl(capture.is_null[i] ? nullptr : capture.data[i].c_str());

  // Set only after the last call returns; join waits out the current poll, so boxes is final when
  // printed.
  done = true;
  watcher.join();
  FreeLibrary(lib);
  std::printf("hostsim: %zu calls, %d message box(es)\n", capture.data.size(), boxes.load());
  return 0;
}
