/*
 * Builds a small site in a temporary folder and checks that CheckSite reports each kind of broken
 * link, passes the links that resolve, and lists the empty pages. The site holds entity-encoded
 * anchors, addresses in script strings and in an HTML comment, links that leave the site, and file
 * names in code page 1252 reached through escapes.
 */
#include "tools/sitecheck/sitecheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(SiteCheckTest, FindsBrokenLinksPicturesScriptAddressesAndAnchors) {
  // The process id keeps concurrent runs apart, and the folder is cleared first in case an earlier
  // run stopped before its cleanup.
  fs::path root = fs::temp_directory_path() / ("sitecheck_test_" + std::to_string(::getpid()));
  fs::remove_all(root);
  // Anchors are decoded before matching, so #&#126;A finds ~A and is not reported, while the
  // malformed &#&&&; stays as written and is reported.
  Put(root / "etc" / "dict.html",
      "<a name=\"__TOP\"></a><a name=\"R&amp;D &quot;lab&quot;\"></a><h2><a name=\"~A\">A</a></h2>"
      "<a href=\"#~A\">A</a> <a href=\"#~B\">B</a> <a href='#R&amp;D \"lab\"'>x</a> <a href=\"#&#126;A\">A</a>"
      "<a href=\"#&#&&&;\">bad entity</a>");
  Put(root / "etc" / "tree.html",
      "<script src=\"tree.js\"></script><script>\n var o = t.addChild(\"images/folder.gif\", \"<b>x</b> a\\\"b\", "
      "\"../dgrs/100100.html\", \"mainFrame\");\n t.addChild(\"images/folder.gif\", \"y\", \"../dgrs/100200.html\");"
      "</script><!-- <a href=\"gone.html\"> -->");
  Put(root / "etc" / "tree.js", "");
  Put(root / "etc" / "images" / "folder.gif", "GIF89a");
  Put(root / "dgrs" / "100100.html",
      "<img name=\"bilde\" src=\"100100.gif\"><a href=\"../etc/dict.html#R%26D%20%22lab%22\">ok</a>"
      "<a href=\"../etc/dict.html#Nobody\">no</a><a href=\"#\" onClick=\"x\">zoom</a>"
      "<a href=\"../../outside.html\">out</a><a href=\"https://example.org/\">web</a>");
  // Files named in code page 1252, links URL-encoded with UTF-8 as browsers read them.
  Put(root / "Q#1 M\xFCller.html", "<p>presentation</p>");
  // Only the UTF-8 escape reaches the file; a raw # cuts the name at the anchor, and the report
  // shows the euro escape as its code page 1252 byte.
  Put(root / "starthere.html",
      "<a href=\"Q%231%20M%C3%BCller.html\">ok</a><a href=\"Q%231%20M%FCller.html\">not UTF-8</a>"
      "<a href=\"Q#1 M\xFCller.html\">a raw # starts the anchor</a>"
      "<a href=\"etc/dict.html#R%26D%20%22lab%22\">ok</a><a href=\"etc/dict.html#%E2%82%AC\">euro</a>");
  // Pages with nothing in them, as a write cut short by a full disk leaves them.
  Put(root / "etc" / "diagramlist.html", "");
  Put(root / "etc" / "blank.html", " \r\n\t\r\n");
  sitecheck::Report r = sitecheck::CheckSite(root.string(), {"dict"});
  // Pages come in path order and, within a page, links in page order; the commented-out link in
  // tree.html and the https link give no entry.
  std::vector<std::string> want = {
      "dgrs/100100.html: 100100.gif (no such file)",
      "dgrs/100100.html: ../etc/dict.html#Nobody (no anchor \"Nobody\")",
      "dgrs/100100.html: ../../outside.html (outside the site)",
      "etc/dict.html: #~B (no anchor \"~B\")",
      "etc/dict.html: #&#&&&; (no anchor \"&#&&&;\")",
      "etc/tree.html: ../dgrs/100200.html (no such file)",
      "starthere.html: Q%231%20M%FCller.html (an escape that is not UTF-8 of a character of the page)",
      "starthere.html: Q#1 M\xFCller.html (no such file)",
      "starthere.html: etc/dict.html#%E2%82%AC (no anchor \"\x80\")",
  };
  EXPECT_EQ(r.broken, want);
  EXPECT_EQ(r.empty, (std::vector<std::string>{"etc/blank.html", "etc/diagramlist.html"}));
  // Seven pages: the two empty ones count, while tree.js and folder.gif do not.
  EXPECT_EQ(r.pages, 7);
  fs::remove_all(root);
}

}  // namespace
