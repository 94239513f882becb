// winshot.exe STEP...: takes pictures of the windows of a running program, for
// scripts/try-under-wine.sh. The steps run in order:
//   window WHICH     wait for the visible top-level window and add its picture (side by side)
//   press WHICH TEXT press the button of that window whose caption shows TEXT
//   close WHICH      close that window as Esc does (IDCANCEL)
//   save FILE        write the pictures taken so far as one PNG file
// WHICH is a window class ("TMainForm") or "caption:" and the window's caption. Exit code 0
// when every step worked; each failure on standard error.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/cli.h"
#include "common/text.h"
#include "winshot.h"

namespace {

const talvo::cli::Usage kUsage = {
    "winshot", "usage: winshot STEP...\n",
    "Takes pictures of the windows of a running program. The steps run in order:\n"
    "\n"
    "  window WHICH       waits for the visible top-level window and adds its picture (side by\n"
    "                     side with those taken before)\n"
    "  press WHICH TEXT   presses the button of that window whose caption shows TEXT\n"
    "  close WHICH        closes that window as Esc does\n"
    "  save FILE          writes the pictures taken so far as one PNG file\n"
    "\n"
    "WHICH is a window class (\"TMainForm\") or \"caption:\" and the window's caption. The exit\n"
    "code is 0 when every step worked; each failure goes to standard error.\n"};

// The arguments each step takes.
int StepArguments(const std::string& step) {
  if (step == "window" || step == "close" || step == "save") return 1;
  if (step == "press") return 2;
  return -1;
}

std::string Text(HWND w) {
  char buf[512] = "";
  SendMessageA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf));
  return buf;
}

struct Search {
  std::string which;
  HWND found = nullptr;
};

BOOL CALLBACK MatchTop(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  if (!IsWindowVisible(w)) return TRUE;
  char cls[256] = "";
  GetClassNameA(w, cls, sizeof cls);
  bool by_caption = s->which.rfind("caption:", 0) == 0;
  if (by_caption ? Text(w) == s->which.substr(8) : s->which == cls) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND WaitFor(const std::string& which) {
  for (int waited = 0; waited < 60000; waited += 100) {
    Search s{which};
    EnumWindows(MatchTop, reinterpret_cast<LPARAM>(&s));
    if (s.found) return s.found;
    Sleep(100);
  }
  return nullptr;
}

struct ButtonSearch {
  std::string text;
  HWND found = nullptr;
};

BOOL CALLBACK MatchButton(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<ButtonSearch*>(lp);
  if (talvo::StripMnemonic(Text(w)) == s->text) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

// The pictures side by side on a dark grey ground, 16 pixels apart, tops aligned.
winshot::Picture SideBySide(const std::vector<winshot::Picture>& parts) {
  const int gap = 16;
  winshot::Picture out;
  out.width = gap;
  out.height = 0;
  for (const auto& p : parts) {
    out.width += p.width + gap;
    if (p.height + 2 * gap > out.height) out.height = p.height + 2 * gap;
  }
  out.rgb.assign(static_cast<size_t>(out.width) * out.height, 0x404040u);
  int x0 = gap;
  for (const auto& p : parts) {
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        out.rgb[static_cast<size_t>(y + gap) * out.width + x0 + x] = p.rgb[static_cast<size_t>(y) * p.width + x];
    x0 += p.width + gap;
  }
  return out;
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "winshot: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc < 2) return talvo::cli::UsageError(kUsage, "no step given");
  // The whole command line is checked before the first step.
  for (int i = 1; i < argc; ++i) {
    const int n = StepArguments(argv[i]);
    if (n < 0) return talvo::cli::UsageError(kUsage, std::string("unknown step ") + argv[i]);
    if (i + n >= argc) return talvo::cli::UsageError(kUsage, std::string(argv[i]) + ": too few arguments");
    i += n;
  }
  std::vector<winshot::Picture> pictures;
  for (int i = 1; i < argc; ++i) {
    std::string step = argv[i];
    auto arg = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (step == "window") {
      std::string which = arg();
      HWND w = WaitFor(which);
      if (!w) return Fail("no window " + which);
      SetForegroundWindow(w);
      winshot::WaitPainted(w);
      Sleep(300);  // the display has the last drawing a moment later
      winshot::Picture p;
      std::string error;
      if (!winshot::Capture(w, &p, &error)) return Fail(which + ": " + error);
      pictures.push_back(std::move(p));
    } else if (step == "press") {
      std::string which = arg(), text = arg();
      HWND w = WaitFor(which);
      if (!w) return Fail("no window " + which);
      ButtonSearch s{text};
      EnumChildWindows(w, MatchButton, reinterpret_cast<LPARAM>(&s));
      if (!s.found) return Fail("no button \"" + text + "\" in " + which);
      for (int waited = 0; !IsWindowEnabled(s.found) && waited < 60000; waited += 100) Sleep(100);
      PostMessageA(w, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(s.found), BN_CLICKED), reinterpret_cast<LPARAM>(s.found));
    } else if (step == "close") {
      std::string which = arg();
      HWND w = WaitFor(which);
      if (!w) return Fail("no window " + which);
      PostMessageA(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else if (step == "save") {
      std::string file = arg();
      if (pictures.empty()) return Fail("no picture to save");
      std::string png = winshot::EncodePng(SideBySide(pictures));
      FILE* f = std::fopen(file.c_str(), "wb");
      if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size() || std::fclose(f) != 0)
        return Fail("cannot write " + file);
      std::printf("winshot: %s\n", file.c_str());
    }
  }
  return 0;
}
