// sitecheck SITE [--anchors PREFIX]...: prints every broken link, every empty page and a
// summary; exit code 1 when a link is broken or a page is empty. Anchors are checked in the
// dictionary pages unless told otherwise.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/sitecheck/sitecheck.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sitecheck SITE [--anchors PREFIX]...\n");
    return 2;
  }
  std::vector<std::string> prefixes;
  for (int i = 2; i + 1 < argc; i += 2)
    if (std::strcmp(argv[i], "--anchors") == 0) prefixes.push_back(argv[i + 1]);
  if (prefixes.empty()) prefixes = {"dict", "perflist"};
  if (!std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "sitecheck: %s is not a folder\n", argv[1]);
    return 2;
  }
  sitecheck::Report r = sitecheck::CheckSite(argv[1], prefixes);
  for (const std::string& b : r.broken) std::printf("BROKEN %s\n", b.c_str());
  for (const std::string& e : r.empty) std::printf("EMPTY %s\n", e.c_str());
  std::printf("sitecheck: %d pages, %d links, %d anchors checked, %zu broken, %zu empty\n", r.pages, r.links,
              r.anchors, r.broken.size(), r.empty.size());
  if (r.pages == 0) {
    std::fprintf(stderr, "sitecheck: no page in %s\n", argv[1]);
    return 1;
  }
  return r.broken.empty() && r.empty.empty() ? 0 : 1;
}
