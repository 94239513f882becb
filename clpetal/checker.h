// Structural check of a written class model file: one whole model (a single list, nothing
// outside it, so an empty or cut-short file fails), brackets balanced, every quoted string
// standing on its own and ending at its closing quote (a quote or backslash inside it written
// with a backslash before it), every referenced identifier defined, view numbers defined once,
// in rising order, and every referenced view defined. The conventions are those of our template (template/pwrite.tpl):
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

/// The same without the identifiers and view numbers: only what the writer makes of any input
/// (the model's own numbers may repeat or be missing, its texts may hold anything).
bool CheckModelSyntax(std::string_view text, std::string* error);

}  // namespace talvo::clpetal
