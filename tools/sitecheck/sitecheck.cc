/*
 * Checks an exported HTML site on disk. A small tag scanner pulls each page's tags, entity-decoded
 * attributes and script bodies; links come from href and src attributes plus quoted page or
 * picture names inside scripts, and anchors from a-tag names and any id. CheckSite reads every
 * .html or .htm file under the root in sorted order, skips external, script and mail links,
 * URL-decodes the rest and resolves them against the page's folder. It records each link that
 * leaves the site, names no file, or lacks its fragment in a page selected by anchor_pages,
 * parsing each such page's anchors once per run.
 */
#include "tools/sitecheck/sitecheck.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "common/text.h"

namespace fs = std::filesystem;

namespace sitecheck {
namespace {

// Byte-wise tolower on unsigned char, so high bytes are never passed as negative values.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Only the tail of s is lowered, so suffix must be given in lower case: "A.HTML" matches ".html".
bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && Lower(s.substr(s.size() - suffix.size())) == suffix;
}

// Decodes the named entities listed and decimal &#N; with one to three digits as the single byte N
// & 0xFF, so "&#65;" becomes 'A'. A ';' more than 8 bytes away, or any other entity, leaves the
// text as it is.
std::string DecodeEntities(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      size_t semi = s.find(';', i);
      if (semi != std::string::npos && semi - i <= 8) {
        std::string e = s.substr(i + 1, semi - i - 1);
        std::string rep;
        if (e == "amp") rep = "&";
        else if (e == "quot") rep = "\"";
        else if (e == "lt") rep = "<";
        else if (e == "gt") rep = ">";
        else if (e == "apos") rep = "'";
        else if (e == "nbsp") rep = "\xA0";
        else if (e.size() > 1 && e.size() <= 4 && e[0] == '#' &&
                 std::all_of(e.begin() + 1, e.end(), [](char c) { return c >= '0' && c <= '9'; }))
          rep = std::string(1, static_cast<char>(std::atoi(e.c_str() + 1) & 0xFF));
        // An unknown entity keeps its '&', and scanning resumes at the next byte.
        if (!rep.empty()) {
          out += rep;
          i = semi;
          continue;
        }
      }
    }
    out += s[i];
  }
  return out;
}

// A page that holds nothing but blanks and line ends shows nothing: it is not a page.
bool IsBlank(const std::string& text) {
  // An empty string also counts as blank.
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

struct Tag {
  std::string name;
  std::map<std::string, std::string> attrs;
};

// Tags of a page in order, and the text of its script elements.
void Scan(const std::string& html, std::vector<Tag>* tags, std::vector<std::string>* scripts) {
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string::npos) {
    if (html.compare(i, 4, "<!--") == 0) {
      size_t end = html.find("-->", i + 4);
      i = end == std::string::npos ? html.size() : end + 3;
      continue;
    }
    size_t j = i + 1;
    // Only the '<' is passed over; the rest of a closing tag or declaration is skipped as text up
    // to the next '<', and a '<' not followed by a letter or digit is text too.
    if (j < html.size() && (html[j] == '/' || html[j] == '!')) {
      i = j;
      continue;
    }
    Tag tag;
    while (j < html.size() && (std::isalnum(static_cast<unsigned char>(html[j])))) tag.name += html[j++];
    if (tag.name.empty()) {
      i = j;
      continue;
    }
    tag.name = Lower(tag.name);
    for (;;) {
      while (j < html.size() && std::isspace(static_cast<unsigned char>(html[j]))) ++j;
      // A '/' ends the attributes, as in "<br/>"; the tag then closes at the next '>'.
      if (j >= html.size() || html[j] == '>' || html[j] == '/') break;
      std::string name;
      while (j < html.size() && !std::isspace(static_cast<unsigned char>(html[j])) && html[j] != '=' &&
             html[j] != '>')
        name += html[j++];
      while (j < html.size() && std::isspace(static_cast<unsigned char>(html[j]))) ++j;
      std::string value;
      if (j < html.size() && html[j] == '=') {
        ++j;
        while (j < html.size() && std::isspace(static_cast<unsigned char>(html[j]))) ++j;
        if (j < html.size() && (html[j] == '"' || html[j] == '\'')) {
          char q = html[j++];
          size_t end = html.find(q, j);
          // An unterminated quote takes the rest of the page as the value.
          if (end == std::string::npos) end = html.size();
          value = html.substr(j, end - j);
          j = end + 1;
        } else {
          while (j < html.size() && !std::isspace(static_cast<unsigned char>(html[j])) && html[j] != '>')
            value += html[j++];
        }
      }
      if (name.empty()) {
        ++j;
        continue;
      }
      // Names are lowered and values entity-decoded; a repeated attribute keeps its last value.
      tag.attrs[Lower(name)] = DecodeEntities(value);
    }
    size_t close = html.find('>', j);
    i = close == std::string::npos ? html.size() : close + 1;
    // A script body is taken raw up to the first "</script" in any case, so '<' in the code is
    // never read as a tag.
    if (tag.name == "script") {
      size_t end = Lower(html.substr(i)).find("</script");
      std::string body = html.substr(i, end == std::string::npos ? std::string::npos : end);
      scripts->push_back(body);
      i += body.size();
    }
    tags->push_back(std::move(tag));
  }
}

// Page addresses in a script: double-quoted string literals that end in a page or picture name.
void ScriptLinks(const std::string& js, std::vector<Link>* out) {
  // A backslash takes the next byte literally, so \" does not end the literal; single-quoted
  // strings are not examined.
  for (size_t i = 0; i < js.size(); ++i) {
    if (js[i] != '"') continue;
    std::string lit;
    size_t j = i + 1;
    for (; j < js.size() && js[j] != '"'; ++j) {
      if (js[j] == '\\' && j + 1 < js.size()) ++j;
      lit += js[j];
    }
    // The fragment is removed only for the extension test; the link keeps it.
    std::string path = lit.substr(0, lit.find('#'));
    if (EndsWith(path, ".html") || EndsWith(path, ".htm") || EndsWith(path, ".gif") || EndsWith(path, ".js"))
      out->push_back({lit, true});
    i = j;
  }
}

// A file that cannot be opened reads as an empty string, which CheckSite reports as an empty page.
std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace

std::vector<Link> ExtractLinks(const std::string& html) {
  std::vector<Tag> tags;
  std::vector<std::string> scripts;
  Scan(html, &tags, &scripts);
  std::vector<Link> links;
  for (const Tag& t : tags) {
    for (const char* a : {"href", "src"}) {
      auto it = t.attrs.find(a);
      if (it != t.attrs.end()) links.push_back({it->second, false});
    }
  }
  for (const std::string& s : scripts) ScriptLinks(s, &links);
  return links;
}

std::vector<std::string> ExtractAnchors(const std::string& html) {
  std::vector<Tag> tags;
  std::vector<std::string> scripts;
  Scan(html, &tags, &scripts);
  std::vector<std::string> anchors;
  for (const Tag& t : tags) {
    for (const char* a : {"name", "id"}) {
      auto it = t.attrs.find(a);
      // name counts only on an a tag, id on any tag.
      if (it != t.attrs.end() && (t.name == "a" || std::string(a) == "id")) anchors.push_back(it->second);
    }
  }
  return anchors;
}

Report CheckSite(const std::string& root_text, const std::vector<std::string>& anchor_pages) {
  Report r;
  const fs::path root = fs::weakly_canonical(fs::path(root_text));
  std::map<fs::path, std::set<std::string>> anchor_cache;
  // The reference points into the cache; std::map keeps references valid when later pages are
  // inserted.
  auto anchors_of = [&](const fs::path& p) -> const std::set<std::string>& {
    auto it = anchor_cache.find(p);
    if (it != anchor_cache.end()) return it->second;
    std::vector<std::string> a = ExtractAnchors(ReadFile(p));
    return anchor_cache[p] = std::set<std::string>(a.begin(), a.end());
  };
  // Only the file name is matched, not its folders; "*" matches every page.
  auto wants_anchors = [&](const fs::path& p) {
    std::string name = Lower(p.filename().string());
    for (const std::string& prefix : anchor_pages)
      if (prefix == "*" || name.rfind(Lower(prefix), 0) == 0) return true;
    return false;
  };
  std::vector<fs::path> pages;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && (EndsWith(e.path().string(), ".html") || EndsWith(e.path().string(), ".htm")))
      pages.push_back(e.path());
  }
  // Sorting fixes the report order whatever order the directory is enumerated in.
  std::sort(pages.begin(), pages.end());
  for (const fs::path& page : pages) {
    ++r.pages;
    const std::string rel = fs::relative(page, root).generic_string();
    const std::string html = ReadFile(page);
    if (IsBlank(html)) {
      r.empty.push_back(rel);
      continue;
    }
    for (const Link& link : ExtractLinks(html)) {
      std::string url = link.url;
      std::string lower = Lower(url);
      // Skipped links, including an empty link and a bare "#", are not counted in r.links.
      if (url.empty() || url == "#" || lower.rfind("javascript:", 0) == 0 || lower.rfind("mailto:", 0) == 0 ||
          lower.rfind("http:", 0) == 0 || lower.rfind("https:", 0) == 0)
        continue;
      ++r.links;
      // Resolved as a browser does for a page in code page 1252 whose files are named in it.
      size_t hash = url.find('#');
      std::string path, frag;
      if (!talvo::UrlDecode(url.substr(0, hash), &path) ||
          (hash != std::string::npos && !talvo::UrlDecode(url.substr(hash + 1), &frag))) {
        r.broken.push_back(rel + ": " + url + " (an escape that is not UTF-8 of a character of the page)");
        continue;
      }
      // An empty path links to the page itself, so "#top" is checked against the current page.
      fs::path target = path.empty() ? page : (page.parent_path() / path).lexically_normal();
      std::string trel = fs::relative(target, root).generic_string();
      // A target outside the root starts with "..": "../x.html" from a page at the top gives
      // "../x.html".
      if (trel.empty() || trel.rfind("..", 0) == 0) {
        r.broken.push_back(rel + ": " + url + " (outside the site)");
        continue;
      }
      if (!fs::is_regular_file(target)) {
        r.broken.push_back(rel + ": " + url + " (no such file)");
        continue;
      }
      // Only a non-empty fragment into a selected page is counted and checked.
      if (!frag.empty() && wants_anchors(target)) {
        ++r.anchors;
        // The fragment must match an anchor exactly, case included, after URL decoding.
        if (!anchors_of(target).count(frag)) r.broken.push_back(rel + ": " + url + " (no anchor \"" + frag + "\")");
      }
    }
  }
  return r;
}

}  // namespace sitecheck
