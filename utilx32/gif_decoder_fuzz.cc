// libFuzzer target: any bytes as a picture for the preview (GIF reader, metafile header).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "utilx32/gif_decoder.h"
#include "utilx32/picture_preview.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  talvo::GifImage image;
  if (talvo::DecodeGif(bytes, &image, 1u << 20).ok() &&
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    __builtin_trap();
  talvo::WmfInfo info;
  if (talvo::ReadWmfInfo(bytes, &info).ok() && info.records_offset + 18 > size) __builtin_trap();
  return 0;
}
