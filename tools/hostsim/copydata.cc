// hostsim copydata CAPTURE [--wait SECONDS]: sends a captured WM_COPYDATA stream to the running
// exporter the way the host does: the window of class "TMainForm" is looked up, and every
// message of the capture goes to it with SendMessage, in order.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/bytes.h"
#include "common/filesystem.h"

int HostsimUsageError(std::string_view why);  // main.cc

int RunCopyData(int argc, char** argv) {
  if (argc < 1 || argv[0][0] == '-') return HostsimUsageError("copydata: no capture given");
  int wait_ms = 10000;
  if (argc >= 2) {
    if (std::strcmp(argv[1], "--wait") != 0) return HostsimUsageError(std::string("copydata: unexpected ") + argv[1]);
    if (argc != 3) return HostsimUsageError("copydata: --wait takes one value");
    char* end = nullptr;
    long seconds = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || seconds < 0 || seconds > 86400)
      return HostsimUsageError(std::string("copydata: not a number of seconds: ") + argv[2]);
    wait_ms = static_cast<int>(seconds) * 1000;
  }

  std::string bytes;
  talvo::Status st = talvo::NewSystemFileSystem()->Read(argv[0], &bytes);
  if (!st.ok()) {
    std::fprintf(stderr, "hostsim: %s\n", st.message().c_str());
    return 1;
  }

  HWND target = nullptr;
  for (int waited = 0; !(target = FindWindowA("TMainForm", nullptr)) && waited < wait_ms; waited += 100) Sleep(100);
  if (!target) {
    std::fprintf(stderr, "hostsim: no window of class TMainForm\n");
    return 1;
  }

  // Check the whole capture before the first message goes out, so that a damaged file sends
  // nothing rather than half a model.
  talvo::ByteView v(bytes.data(), bytes.size());
  for (size_t pos = 0; pos < bytes.size();) {
    if (!v.Has(pos, 8) || !v.Has(pos + 8, v.U32(pos + 4))) {
      std::fprintf(stderr, "hostsim: %s is cut short at offset %lu\n", argv[0], static_cast<unsigned long>(pos));
      return 1;
    }
    pos += 8 + static_cast<size_t>(v.U32(pos + 4));
  }

  // The exporter answers every message with 0; anything else is reported.
  unsigned long sent = 0;
  unsigned long nonzero = 0;
  for (size_t pos = 0; pos < bytes.size(); ++sent) {
    COPYDATASTRUCT cds;
    cds.dwData = v.U32(pos);
    cds.cbData = v.U32(pos + 4);
    cds.lpData = cds.cbData ? &bytes[pos + 8] : nullptr;
    if (SendMessageA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 0) ++nonzero;
    pos += 8 + static_cast<size_t>(cds.cbData);
    if (!IsWindow(target)) {
      std::fprintf(stderr, "hostsim: the exporter's window went away after %lu messages\n", sent + 1);
      return 1;
    }
  }
  std::printf("hostsim: sent %lu messages\n", sent);
  if (nonzero != 0) {
    std::fprintf(stderr, "hostsim: %lu messages were answered with a result other than 0\n", nonzero);
    return 1;
  }
  return 0;
}
