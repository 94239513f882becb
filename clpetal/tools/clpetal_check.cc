// clpetal-check FILE...: structural check of written class model files.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "clpetal/checker.h"
#include "common/cli.h"

namespace {

const talvo::cli::Usage kUsage = {
    "clpetal-check", "usage: clpetal-check FILE...\n",
    "Checks written class model files: one whole model in each (a single list with nothing\n"
    "outside it), brackets balanced, every quoted string ending at its closing quote, every\n"
    "referenced identifier defined, view numbers unique and rising, every referenced view\n"
    "defined. Prints \"FILE: ok (...)\" for a sound file, the fault on standard error for\n"
    "another; the exit code is 1 when a file is not sound or cannot be read.\n"};

}  // namespace

int main(int argc, char** argv) {
  // A non-negative result means a standard option was answered, and it becomes the exit code.
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc < 2) return talvo::cli::UsageError(kUsage);
  for (int i = 1; i < argc; ++i) {
    // Every argument is checked for options before any file is read; a lone - is taken as a file
    // name.
    if (argv[i][0] == '-' && argv[i][1] != '\0')
      return talvo::cli::UnexpectedArgument(kUsage, argv[i]);
  }
  int rc = 0;
  // Each file is checked even after an earlier one fails; rc stays 1 once any file fails or cannot
  // be read.
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "clpetal-check: cannot read %s\n", argv[i]);
      rc = 1;
      continue;
    }
    // Read whole in binary, so the checker sees every byte, carriage returns included.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    talvo::clpetal::CheckStats stats;
    if (!talvo::clpetal::CheckModelFile(text, &error, &stats)) {
      std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
      rc = 1;
    } else {
      std::printf("%s: ok (%zu objects, %zu identifiers, %zu views, %zu references)\n", argv[i],
                  stats.objects, stats.ids, stats.views, stats.references);
    }
  }
  return rc;
}
