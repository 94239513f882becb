// TForm4, the progress window: three bars from 0 to 100.
#pragma once

#include <array>
#include <string>

namespace talvo::dbclimp {

struct TForm4 {
  static const char kCaption[];      // "TALVO Database Import Utility"
  static const char kLabels[3][24];  // "Exporting Classes", "Exporting Relations", "Generating EIF"
  bool visible = false;
  std::array<int, 3> position{};     // bars 1 to 3
  std::string status;                // a line under the bars while the import waits; else empty
};

}  // namespace talvo::dbclimp
