// The host's HTML folder of a model, as the modeller writes it before an export: one page and
// one GIF picture per diagram in the dgrs subfolder, and a page per presentation diagram.
// Used for the sample data, the tests and the benchmark.
#pragma once

#include <string>

#include "common/filesystem.h"
#include "common/status.h"
#include "dodozed/html/html_export.h"
#include "dodozed/html/site_model.h"

namespace talvo::html {

struct HostPageOptions {
  std::string ext = "html";
  std::string dgrs = "dgrs";
  bool pictures = true;  // write the GIF pictures (the benchmark leaves them out)
};

Status WriteHostHtmlFolder(FileSystem& fs, const SiteModel& model, TypeTexts& types,
                           const std::string& folder, const HostPageOptions& options);

/// A diagram picture of the given size: boxes joined by lines, as the modeller draws them.
std::string DiagramPicture(int width, int height, int boxes, unsigned seed);

}  // namespace talvo::html
