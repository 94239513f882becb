// The host's HTML folder of a model, as the modeller writes it before an export: one page and
// one GIF picture per diagram in the dgrs subfolder, and a page per presentation diagram.
// Used for the sample data, the tests and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/progress.h"
#include "common/status.h"
#include "dodozed/html/html_export.h"
#include "dodozed/html/site_model.h"

namespace talvo::html {

struct HostPageOptions {
  std::string ext = "html";
  std::string dgrs = "dgrs";
  std::string etc = "etc";  // where the exported site keeps its style sheet
  bool pictures = true;  // write the GIF pictures (the benchmark leaves them out)
  Progress* progress = nullptr;  // told of each diagram written
};

Status WriteHostHtmlFolder(FileSystem& fs, const SiteModel& model, TypeTexts& types,
                           const std::string& folder, const HostPageOptions& options);

/// Whether a name that occurs in a diagram is drawn in its picture: the diagram's own name, its
/// alternative name, owner and manager are written beside a diagram, not drawn in it.
bool DrawnInPicture(uint16_t group);

/// The colour family of an object's box in a picture, by its object type code.
enum class BoxFamily { kProcess, kPeople, kEvent, kData };
BoxFamily BoxFamilyOf(uint16_t group);

/// One object of a diagram picture: its name and its object type code (which gives its colour).
struct PictureBox {
  std::string label;
  uint16_t group = 0;
};

/// A diagram picture of the given size, as the modeller draws one: a title band, a box for each
/// object (up to twelve, the rest counted) with its name, each joined to the next by an arrow.
/// The same arguments give the same picture.
std::string DiagramPicture(int width, int height, const std::string& title, const std::vector<PictureBox>& boxes,
                           unsigned seed);

}  // namespace talvo::html
