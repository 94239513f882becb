/*
 * Pure helpers for the picture preview: the kind of picture by extension, fitting it into a box,
 * the caption, and a header check of metafile bytes. None of them draws anything or opens a file.
 */
#include "utilx32/picture_preview.h"

#include "common/bytes.h"
#include "common/format.h"
#include "common/text.h"

namespace talvo {

PictureKind PictureKindOf(const std::string& path) {
  std::string ext = ExtractFileExt(path);
  if (SameText(ext, ".bmp")) return PictureKind::kBmp;
  if (SameText(ext, ".gif")) return PictureKind::kGif;
  if (SameText(ext, ".wmf")) return PictureKind::kWmf;
  return PictureKind::kNone;
}

PreviewRect FitPicture(int picture_width, int picture_height, int box_width, int box_height) {
  PreviewRect r;
  // Any non-positive size gives an all-zero rectangle.
  if (picture_width <= 0 || picture_height <= 0 || box_width <= 0 || box_height <= 0) return r;
  // long long keeps w * box_height from overflowing int.
  long long w = picture_width, h = picture_height;
  if (w > box_width || h > box_height) {
    // Scale by the tighter side; compare w/bw with h/bh without division.
    if (w * box_height >= h * box_width) {
      // E.g. 300x100 into 150x150: 45000 >= 15000, so h = 100*150/300 = 50 and w = 150, then x =
      // 0, y = 50.
      h = h * box_width / w;
      w = box_width;
    } else {
      w = w * box_height / h;
      h = box_height;
    }
    // A very flat or tall picture can scale to 0 on one side: 1000x1 in a 10x10 box gives h = 0,
    // which is raised to 1.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
  }
  r.width = static_cast<int>(w);
  r.height = static_cast<int>(h);
  // A picture that already fits keeps its size and is only centred: 40x30 in 100x100 lands at 30,
  // 35.
  r.x = (box_width - r.width) / 2;
  r.y = (box_height - r.height) / 2;
  return r;
}

std::string PreviewCaption(bool have_picture, int width, int height) {
  if (!have_picture) return "(None)";
  return Fmt("%d x %d", width, height);
}

Status ReadWmfInfo(std::string_view data, WmfInfo* info) {
  ByteView v(data.data(), data.size());
  *info = WmfInfo();
  size_t at = 0;
  if (v.U32(0) == 0x9AC6CDD7u) {
    // Placeable header: key, handle, bounding box (left, top, right, bottom), units per inch,
    // reserved, checksum: 22 bytes.
    if (!v.Has(0, 22)) return Status::Error("damaged metafile");
    int left = v.I16(6), top = v.I16(8), right = v.I16(10), bottom = v.I16(12);
    int inch = v.U16(14);
    if (inch == 0) return Status::Error("damaged metafile");
    info->placeable = true;
    // Absolute differences let a reversed box still give a positive size; 1440 units at 1440 per
    // inch give 96 pixels.
    long long w = static_cast<long long>(right) - left, h = static_cast<long long>(bottom) - top;
    if (w < 0) w = -w;
    if (h < 0) h = -h;
    info->width = static_cast<int>(w * 96 / inch);
    info->height = static_cast<int>(h * 96 / inch);
    at = 22;
  }
  // Standard header: type 1 (memory) or 2 (disk), header size 9 words.
  if (!v.Has(at, 18) || (v.U16(at) != 1 && v.U16(at) != 2) || v.U16(at + 2) != 9)
    return Status::Error("not a Windows metafile");
  info->records_offset = at;
  return Status::Ok();
}

}  // namespace talvo
