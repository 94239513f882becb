// The size of a Windows metafile picture, for placing it in a document.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/status.h"

namespace talvo::word {

/// English metric units: 914400 to the inch.
constexpr int64_t kEmuPerInch = 914400;
constexpr int64_t kEmuPerCm = 360000;

struct WmfSize {
  int64_t cx = 0;  // EMU
  int64_t cy = 0;
};

/// The picture's size: from the placeable header's box and units per inch; a metafile without
/// that header has no size of its own and gets 16 x 12 cm. Refused: data that is no metafile.
Status ReadWmfSize(std::string_view data, WmfSize* size);

/// The size shrunk, proportions kept, to fit `max` (never enlarged); at least 1 EMU each way.
WmfSize FitInto(WmfSize size, WmfSize max);

}  // namespace talvo::word
