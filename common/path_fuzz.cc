// The removal guard over any path text: whatever it lets through is a canonical path at least
// two levels below its drive, share or file system root, and neither it nor where its links
// lead is a protected folder, holds one, or is a user's profile. The checks here read the
// answer with their own simple rules, not with the guard's helpers.
//
// Input: one byte choosing the current folder, then the path text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/path.h"

namespace {

const char* const kCurrentFolders[] = {"C:\\Work", "C:\\", "C:\\Windows\\System32", "\\\\srv\\share\\x",
                                       "C:\\Users\\me\\Documents", "\\\\srv\\share\\"};

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

[[noreturn]] void Fail(const std::string& text, const std::string& target, const char* why) {
  std::fprintf(stderr, "guard let \"%s\" through as \"%s\": %s\n", text.c_str(), target.c_str(), why);
  std::abort();
}

// The root and the names below it, read plainly; false when the text is no canonical path.
bool Read(const std::string& p, std::string* root, std::vector<std::string>* names) {
  size_t start;
  if (p.size() >= 3 && p[1] == ':' && p[2] == '\\') {
    start = 3;
  } else if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
    size_t server = p.find('\\', 2);
    if (server == std::string::npos) return false;
    size_t share = p.find('\\', server + 1);
    if (share == std::string::npos || share == server + 1) return false;
    start = share + 1;
  } else {
    return false;
  }
  *root = p.substr(0, start);
  names->clear();
  std::string rest = p.substr(start);
  if (rest.empty()) return true;
  size_t from = 0;
  for (;;) {
    size_t end = rest.find('\\', from);
    names->push_back(rest.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  return true;
}

// `path` is `folder` or lies inside it.
bool Inside(const std::string& path, const std::string& folder) {
  std::string p = Upper(path), f = Upper(folder);
  if (p == f) return true;
  if (f.back() != '\\') f += '\\';
  return p.compare(0, f.size(), f) == 0;
}

void CheckTarget(const std::string& text, const std::string& t, const talvo::ProtectedFolders& protect) {
  std::string root;
  std::vector<std::string> names;
  if (!Read(t, &root, &names)) Fail(text, t, "not an absolute drive or share path");
  if (t.find('/') != std::string::npos) Fail(text, t, "a forward slash is left");
  for (const auto& n : names) {
    if (n.empty()) Fail(text, t, "an empty name (doubled or trailing separator)");
    if (n.find_first_not_of('.') == std::string::npos) Fail(text, t, "a name of dots only");
    if (n.back() == ' ' || n.back() == '.') Fail(text, t, "a name the system would shorten");
    if (n.find(':') != std::string::npos) Fail(text, t, "a colon inside a name");
  }
  if (names.size() < 2) Fail(text, t, "less than two levels below the root");
  for (const auto& f : protect.folders) {
    if (Inside(f, t)) Fail(text, t, "a protected folder or one that holds it");
  }
  for (const auto& r : protect.profile_roots) {
    if (Inside(r, t)) Fail(text, t, "holds the profiles");
    std::string parent = t.substr(0, t.rfind('\\'));
    if (Upper(parent) == Upper(r)) Fail(text, t, "a user's profile");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  talvo::FakePathSystem paths;
  paths.current_folder = kCurrentFolders[data[0] % (sizeof kCurrentFolders / sizeof kCurrentFolders[0])];
  paths.long_names["C:\\PROGRA~1"] = "C:\\Program Files";
  paths.long_names["C:\\WINDOWS\\SYSTEM~1"] = "C:\\Windows\\System32";
  paths.links["C:\\Work\\towin"] = "C:\\Windows";
  paths.links["C:\\Work\\toroot"] = "C:\\";
  paths.links["\\\\srv\\share\\x\\up"] = "\\\\srv\\share\\";
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  talvo::RemovalCheck r = talvo::CheckRemoval(paths, text);
  if (!r.allowed) return 0;
  talvo::ProtectedFolders protect = paths.Protected();
  CheckTarget(text, r.target, protect);
  if (talvo::FullPathName(r.target, "C:\\Elsewhere") != r.target) Fail(text, r.target, "not canonical");
  CheckTarget(text, paths.Resolved(text, false), protect);
  return 0;
}
