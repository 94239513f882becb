// Windows opens a device, not a file, for the reserved names (in any folder, with any
// extension) and for paths in the device namespace: a recording "NUL" or "COM1" would write
// to the device.
#pragma once

#include <string_view>

namespace sndserv {

/// True for a path whose last part is CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
/// CONIN$ or CONOUT$ (in any case, with any extension, with trailing blanks or dots, with a colon
/// and anything after it), and for a
/// path that starts with "\\.\" or "\\?\GLOBALROOT".
bool NamesDevice(std::string_view path);

}  // namespace sndserv
