/*
 * Reads a Windows metafile's picture size in EMU and shrinks sizes to fit a frame.
 */
#include "dodozed/word/wmf.h"

#include "common/bytes.h"

namespace talvo::word {

Status ReadWmfSize(std::string_view data, WmfSize* size) {
  // The 16 by 12 cm default stands when no placeable header gives a size.
  ByteView v(data.data(), data.size());
  *size = WmfSize{16 * kEmuPerCm, 12 * kEmuPerCm};
  size_t at = 0;
  bool placeable = v.Has(0, 4) && v.U32(0) == 0x9AC6CDD7u;
  if (placeable) {
    // Key, handle, box (left, top, right, bottom), units per inch, reserved, checksum.
    if (!v.Has(0, 22)) return Status::Error("The picture is a damaged metafile.");
    // Signed 16-bit edges, sign dropped: box 0,0 to 1440,720 at 1440 units per inch gives 914400
    // by 457200 EMU.
    int64_t w = static_cast<int64_t>(v.I16(10)) - v.I16(6);
    int64_t h = static_cast<int64_t>(v.I16(12)) - v.I16(8);
    int64_t inch = v.U16(14);
    if (w < 0) w = -w;
    if (h < 0) h = -h;
    if (inch == 0 || w == 0 || h == 0) return Status::Error("The picture is a metafile without a size.");
    *size = WmfSize{w * kEmuPerInch / inch, h * kEmuPerInch / inch};
    at = 22;
  }
  // The standard header: type 1 (memory) or 2 (disk), 9 words long, version 1 or 3.
  if (!v.Has(at, 18) || (v.U16(at) != 1 && v.U16(at) != 2) || v.U16(at + 2) != 9 ||
      (v.U16(at + 4) != 0x0100 && v.U16(at + 4) != 0x0300))
    return Status::Error("The picture is not a Windows metafile.");
  if (size->cx < 1) size->cx = 1;
  if (size->cy < 1) size->cy = 1;
  return Status::Ok();
}

WmfSize FitInto(WmfSize size, WmfSize max) {
  if (size.cx < 1) size.cx = 1;
  if (size.cy < 1) size.cy = 1;
  if (size.cx > max.cx) {
    // Example: 2000 by 1000 into 1600 by 2400 gives 1600 by 800; the second test then catches a
    // height still too large.
    size.cy = size.cy * max.cx / size.cx;
    size.cx = max.cx;
  }
  if (size.cy > max.cy) {
    size.cx = size.cx * max.cy / size.cy;
    size.cy = max.cy;
  }
  // Integer division can round a very thin side down to zero.
  if (size.cx < 1) size.cx = 1;
  if (size.cy < 1) size.cy = 1;
  return size;
}

}  // namespace talvo::word
