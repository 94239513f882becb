// Fuzz target: a host page of any content (and a picture made of its first bytes) rebuilt into
// a diagram page, and the same bytes read by the site checker's page scanner and decoded as a
// link target; any text, URL-encoded, decodes back to itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/clock.h"
#include "common/filesystem.h"
#include "common/text.h"
#include "dodozed/html/html_export.h"
#include "dodozed/html/test_fixture.h"
#include "tools/sitecheck/sitecheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talvo;
  using namespace talvo::html;
  static testing::TestTypeTexts types;
  std::string text(reinterpret_cast<const char*>(data), size);
  MemoryFileSystem fs;
  fs.MakeDirs("C:\\prog\\snippets");
  fs.Write("C:\\prog\\snippets\\diagrampagehead.htt", "<link href=\"../%%%etcfolder%%%/site.css\">");
  fs.Write("C:\\prog\\snippets\\diagrampagefooter.htt", "%%%modeltitle%%% %%%exportdate%%%");
  fs.MakeDirs("C:\\src\\dgrs");
  fs.MakeDirs("C:\\site\\dgrs");
  fs.Write("C:\\src\\dgrs\\100300.html", text);
  fs.Write("C:\\src\\dgrs\\100300.gif", text.substr(0, 12));
  SiteModel m;
  m.Diagrams = {testing::Dgr(100100, 14, 1, "Main"), testing::Dgr(100300, 15, 1, text.substr(0, 20), 100100)};
  m.BuildIndexes();
  RecursiveCopier copier(fs);
  FixedClock clock{DateTime{}};
  SiteExporter e(m, types, fs, copier, clock, ExportSettings{}, "C:\\prog");
  e.Prepare(text.substr(0, 30));
  (void)e.RewriteDiagramPage("C:\\src\\dgrs\\100300.html", "C:\\site\\dgrs\\100300.html");
  (void)sitecheck::ExtractLinks(text);
  (void)sitecheck::ExtractAnchors(text);
  std::string decoded;
  (void)UrlDecode(text, &decoded);
  if (!UrlDecode(UrlEncode(text), &decoded) || decoded != text) __builtin_trap();
  return 0;
}
