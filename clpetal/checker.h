// Structural check of a written class model file: one whole model (a single list, nothing
// outside it, so an empty or cut-short file fails), brackets and quotes balanced, every
// referenced identifier defined, view numbers defined once, in rising order, and every
// referenced view defined. The conventions are those of our template (template/pwrite.tpl):
// "id N" defines, "*_ref N" refers; "view N" defines, "*_view N" refers (0: none).
#pragma once

#include <string>
#include <string_view>

namespace talvo::clpetal {

struct CheckStats {
  size_t objects = 0;
  size_t ids = 0;
  size_t views = 0;
  size_t references = 0;
};

bool CheckModelFile(std::string_view text, std::string* error, CheckStats* stats = nullptr);

}  // namespace talvo::clpetal
