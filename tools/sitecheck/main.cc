// sitecheck SITE [--anchors PREFIX]...: prints every broken link, every empty page and a
// summary; exit code 1 when a link is broken or a page is empty. Anchors are checked in the
// dictionary pages unless told otherwise.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/cli.h"
#include "tools/sitecheck/sitecheck.h"

namespace {

const talvo::cli::Usage kUsage = {
    "sitecheck", "usage: sitecheck SITE [--anchors PREFIX]...\n",
    "Checks an exported site: every link and picture of every page leads to a file of the site,\n"
    "and links into the dictionary pages lead to an anchor there. Prints every broken link\n"
    "(BROKEN), every empty page (EMPTY) and a summary; the exit code is 1 when a link is broken,\n"
    "a page is empty or there is no page.\n"
    "\n"
    "  SITE                the site's folder\n"
    "  --anchors PREFIX    check the anchors of links into the pages whose names begin with\n"
    "                      PREFIX (\"*\": every page); given once or more, in place of the\n"
    "                      dictionary pages (dict, perflist)\n"};

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  if (argc < 2) return talvo::cli::UsageError(kUsage, "no site given");
  if (argv[1][0] == '-') return talvo::cli::UnexpectedArgument(kUsage, argv[1]);
  std::vector<std::string> prefixes;
  // Options come in pairs after SITE, so every even position must be --anchors: "sitecheck s
  // --anchors a --anchors b" gives prefixes a and b.
  for (int i = 2; i < argc; i += 2) {
    if (std::strcmp(argv[i], "--anchors") != 0)
      return talvo::cli::UnexpectedArgument(kUsage, argv[i]);
    if (i + 1 >= argc) return talvo::cli::UsageError(kUsage, "--anchors needs a value");
    prefixes.push_back(argv[i + 1]);
  }
  // Given prefixes replace the defaults rather than adding to them.
  if (prefixes.empty()) prefixes = {"dict", "perflist"};
  if (!std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "sitecheck: %s is not a folder\n", argv[1]);
    // A missing folder exits with 2, apart from the 1 used for findings.
    return 2;
  }
  sitecheck::Report r = sitecheck::CheckSite(argv[1], prefixes);
  // Pages are visited in sorted path order, so this output is stable between runs.
  for (const std::string& b : r.broken) std::printf("BROKEN %s\n", b.c_str());
  for (const std::string& e : r.empty) std::printf("EMPTY %s\n", e.c_str());
  std::printf("sitecheck: %d pages, %d links, %d anchors checked, %zu broken, %zu empty\n", r.pages, r.links,
              r.anchors, r.broken.size(), r.empty.size());
  // The summary is printed even when there is no page, and that case still fails.
  if (r.pages == 0) {
    std::fprintf(stderr, "sitecheck: no page in %s\n", argv[1]);
    return 1;
  }
  // Success needs both no broken link and no empty page.
  return r.broken.empty() && r.empty.empty() ? 0 : 1;
}
