// A small GIF reader for the picture dialog's preview: the first image of a GIF87a or GIF89a
// file on its logical screen, with its transparency. Any input is safe: a damaged file gives
// an error, never a read past the data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace talvo {

struct GifImage {
  int width = 0;
  int height = 0;
  /// Row by row from the top, 0xAARRGGBB; alpha is 0 where the picture is transparent or
  /// where the first image does not cover the screen.
  std::vector<uint32_t> pixels;
};

/// The logical screen size from the header alone.
Status ReadGifSize(std::string_view data, int* width, int* height);

/// Decodes the first image. Pictures of more than `max_pixels` are refused.
Status DecodeGif(std::string_view data, GifImage* image, size_t max_pixels = 16u * 1024 * 1024);

}  // namespace talvo
