// Checks the links of a static web site in a folder.
#pragma once

#include <string>
#include <vector>

namespace sitecheck {

struct Link {
  std::string url;
  bool is_script = false;  // a page address in a script's string
};

/// The links and pictures of a page: href and src of every tag, and the page addresses
/// (".html", ".htm", ".gif") quoted in its scripts. Entities are decoded.
std::vector<Link> ExtractLinks(const std::string& html);
/// The anchors of a page: every name and id attribute.
std::vector<std::string> ExtractAnchors(const std::string& html);

struct Report {
  int pages = 0;
  int links = 0;
  int anchors = 0;
  std::vector<std::string> broken;  // "page: url (why)"
  std::vector<std::string> empty;   // pages without content (their links are not checked)
};

/// Checks every page under `root`; anchors are checked in pages whose name begins with one of
/// `anchor_pages` (all pages when it holds "*"). Link targets are URL-decoded as a browser
/// does in a page of code page 1252; pages that hold nothing but blanks are reported empty.
Report CheckSite(const std::string& root, const std::vector<std::string>& anchor_pages);

}  // namespace sitecheck
