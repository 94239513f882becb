#include "sndserv/device_name.h"

#include "common/text.h"

namespace sndserv {

bool NamesDevice(std::string_view path) {
  auto starts = [&](std::string_view prefix) {
    return path.size() >= prefix.size() && talvo::SameText(path.substr(0, prefix.size()), prefix);
  };
  if (starts("\\\\.\\") || starts("//./") || starts("\\\\?\\GLOBALROOT")) return true;
  const size_t slash = path.find_last_of("\\/");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A drive ("C:NUL") goes before the name; a colon after it ends the name ("COM1:", "NUL:",
  // "nul.wav:x" all open the device).
  if (slash == std::string_view::npos && name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  const size_t colon = name.find(':');
  if (colon != std::string_view::npos) name = name.substr(0, colon);
  // The extension and trailing blanks and dots do not count.
  const size_t dot = name.find('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* n : kNames) {
    if (talvo::SameText(name, n)) return true;
  }
  if (name.size() == 4 && (talvo::SameText(name.substr(0, 3), "COM") || talvo::SameText(name.substr(0, 3), "LPT")) &&
      name[3] >= '1' && name[3] <= '9') {
    return true;
  }
  return false;
}

}  // namespace sndserv
