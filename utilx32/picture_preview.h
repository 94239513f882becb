// What the picture dialog's preview shows: which pictures it can draw, where in its box, and
// the size line above it.
#pragma once

#include <string>
#include <string_view>

#include "common/status.h"

namespace talvo {

enum class PictureKind { kNone, kBmp, kGif, kWmf };

/// By the file's extension, without regard to case.
PictureKind PictureKindOf(const std::string& path);

struct PreviewRect {
  int x = 0, y = 0, width = 0, height = 0;
};

/// The picture shrunk to fit the box with its proportions kept (never enlarged), centred.
PreviewRect FitPicture(int picture_width, int picture_height, int box_width, int box_height);

/// The line above the preview: "<width> x <height>", or "(None)" without a picture.
std::string PreviewCaption(bool have_picture, int width, int height);

/// A Windows metafile, with or without the placeable header that gives its size.
struct WmfInfo {
  bool placeable = false;
  int width = 0, height = 0;  // in pixels at 96 per inch; 0 when the file does not say
  size_t records_offset = 0;  // where the standard metafile begins
};
Status ReadWmfInfo(std::string_view data, WmfInfo* info);

}  // namespace talvo
