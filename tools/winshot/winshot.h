// Pictures of windows as they are on the screen, saved as PNG files: the screenshots that the
// Wine tests keep and that scripts/try-under-wine.sh takes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winshot {

/// Pixels, top row first, 0xRRGGBB each.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
};

/// Waits until `w` and its child windows have nothing left to paint (up to `timeout_ms`).
/// The windows may belong to another thread or process.
bool WaitPainted(HWND w, DWORD timeout_ms = 5000);

/// The window's rectangle as the screen shows it (frame and caption included). Falls back to
/// the window's own drawing (PrintWindow) when the screen cannot be read.
bool Capture(HWND w, Picture* out, std::string* error);

/// A PNG file of the picture (8-bit RGB, compressed).
std::string EncodePng(const Picture& picture);

/// Capture and EncodePng into `path`; false with `error` when either fails.
bool SaveWindowPng(HWND w, const std::string& path, std::string* error);

}  // namespace winshot
