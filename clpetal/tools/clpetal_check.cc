// clpetal-check FILE...: structural check of written class model files.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "clpetal/checker.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: clpetal-check FILE...\n");
    return 2;
  }
  int rc = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "clpetal-check: cannot read %s\n", argv[i]);
      rc = 1;
      continue;
    }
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
