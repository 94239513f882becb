/*
 * Captures a window's pixels as the screen shows them and encodes them as PNG with zlib.
 * WaitPainted polls until the window and all its descendants have no pending paint, and main calls
 * it before Capture so the picture shows finished drawing. Capture reads the screen through Grab
 * and, when that yields one flat colour, asks the window to draw itself; EncodePng writes the
 * 0xRRGGBB pixels as IHDR, IDAT and IEND chunks.
 */
#include "winshot.h"

#include <zlib.h>

#include <cstdio>

namespace winshot {

namespace {

// EnumChildWindows also visits grandchildren, so the list ends up with every descendant; returning
// TRUE never stops the walk.
BOOL CALLBACK CollectChild(HWND w, LPARAM lp) {
  reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
  return TRUE;
}

// A hidden window does not paint, so it must not hold up the wait.
bool NeedsPaint(HWND w) {
  if (!IsWindowVisible(w)) return false;
  RECT r;
  return GetUpdateRect(w, &r, FALSE) != FALSE;
}

// With print set, x and y are unused and PrintWindow draws the window; otherwise BitBlt copies
// from source. On failure out is left as it was.
bool Grab(HDC source, int x, int y, int width, int height, bool print, HWND w, Picture* out) {
  HDC mem = CreateCompatibleDC(source);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(source, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (mem && bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    ok = print ? PrintWindow(w, mem, 0) != FALSE : BitBlt(mem, 0, 0, width, height, source, x, y, SRCCOPY) != FALSE;
    // GDI may batch drawing, so the bits are read only after the batch is flushed.
    GdiFlush();
    SelectObject(mem, old);
    if (ok) {
      out->width = width;
      out->height = height;
      const auto* px = static_cast<const uint32_t*>(bits);
      out->rgb.assign(px, px + static_cast<size_t>(width) * height);
      // Each 32-bit pixel reads as 0xAARRGGBB in memory; clearing the top byte gives the form
      // Picture uses.
      for (uint32_t& p : out->rgb) p &= 0x00FFFFFFu;
    }
  }
  if (bmp) DeleteObject(bmp);
  if (mem) DeleteDC(mem);
  return ok;
}

void Put32(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts only the data while the CRC covers type and data; Put32 writes both
// big-endian.
void Chunk(std::string* out, const char* type, const std::string& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out->append(body);
  Put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

bool WaitPainted(HWND w, DWORD timeout_ms) {
  DWORD start = GetTickCount();
  for (;;) {
    std::vector<HWND> all{w};
    EnumChildWindows(w, CollectChild, reinterpret_cast<LPARAM>(&all));
    bool pending = false;
    for (HWND c : all) pending = pending || NeedsPaint(c);
    // A message sent to the window's thread returns once it has handled what came before.
    DWORD_PTR result = 0;
    // SMTO_ABORTIFHUNG and the 2000 ms limit keep a hung target from blocking here; the send also
    // runs when nothing is pending, so a true return means earlier messages were handled.
    SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
    if (!pending) return true;
    // Unsigned subtraction still gives the elapsed time when the tick count wraps.
    if (GetTickCount() - start > timeout_ms) return false;
    Sleep(20);
  }
}

bool Capture(HWND w, Picture* out, std::string* error) {
  RECT r;
  if (!GetWindowRect(w, &r) || r.right <= r.left || r.bottom <= r.top) {
    *error = "the window has no area";
    return false;
  }
  int width = r.right - r.left, height = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  bool ok = Grab(screen, r.left, r.top, width, height, false, w, out);
  bool blank = true;
  if (ok) {
    // blank stays true only if every pixel equals the first, so a window that really is one colour
    // also takes the PrintWindow path.
    for (uint32_t p : out->rgb) blank = blank && p == out->rgb[0];
  }
  // A screen that cannot be read gives one colour only: the window draws itself instead.
  if (!ok || blank) ok = Grab(screen, 0, 0, width, height, true, w, out);
  ReleaseDC(nullptr, screen);
  if (!ok) *error = "neither the screen nor the window could be read";
  return ok;
}

std::string EncodePng(const Picture& picture) {
  std::string raw;
  // Each row is one filter byte then three bytes a pixel: a 2 by 1 picture gives 7 bytes.
  raw.reserve(static_cast<size_t>(picture.width * 3 + 1) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    raw.push_back('\0');  // no filter
    for (int x = 0; x < picture.width; ++x) {
      uint32_t p = picture.rgb[static_cast<size_t>(y) * picture.width + x];
      raw.push_back(static_cast<char>((p >> 16) & 0xFF));
      raw.push_back(static_cast<char>((p >> 8) & 0xFF));
      raw.push_back(static_cast<char>(p & 0xFF));
    }
  }
  // compressBound is the worst case, so the buffer fits; compress2 then sets packed_size to the
  // real length.
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packed_size, '\0');
  compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(packed_size);

  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  Put32(&header, static_cast<uint32_t>(picture.width));
  Put32(&header, static_cast<uint32_t>(picture.height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter method, no interlace
  Chunk(&out, "IHDR", header);
  Chunk(&out, "IDAT", packed);
  Chunk(&out, "IEND", std::string());
  return out;
}

bool SaveWindowPng(HWND w, const std::string& path, std::string* error) {
  Picture picture;
  if (!Capture(w, &picture, error)) return false;
  std::string png = EncodePng(picture);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot create " + path;
    return false;
  }
  bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // fclose runs before ok is tested, so the file is closed after a short write too, and a failed
  // close also counts.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

}  // namespace winshot
