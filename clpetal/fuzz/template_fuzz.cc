// libFuzzer target: the template loader on arbitrary files (the input is taken as a raw body
// and packed, so the checksum passes and the cutting is what gets exercised), and the source
// compiler on arbitrary text, whose bodies go through the loader too (so the seed, our template
// source, reaches the loader's success path).
#include <cstddef>
#include <cstdint>
#include <string>

#include "clpetal/template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvo::clpetal;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  Template t;
  ParseTemplate(in, &t);
  Template packed;
  if (ParseTemplate(PackTemplate(in), &packed)) {
    for (int s = 0; s < kSectionCount; ++s)
      if (static_cast<int>(packed.sections[s].size()) < RequiredFragments(s)) __builtin_trap();
  }
  std::string body, error;
  if (CompileTemplateSource(in, &body, &error)) {
    // A source the compiler takes gives a body the loader takes, with every fragment it needs.
    Template compiled;
    if (!ParseTemplate(PackTemplate(body), &compiled)) __builtin_trap();
  }
  return 0;
}
