/*
 * Reads and writes single keys of an INI file as text: each call reads the whole file again
 * through the file system port, so a write sees the lines left by the one before, and a write puts
 * back every line joined with CRLF.
 */
#include "common/ini.h"

#include <vector>

#include "common/format.h"
#include "common/text.h"

namespace talvo {

// A missing key reads as "", which StrToIntDef turns into `def`.
int32_t IniFile::ReadInteger(const std::string& section, const std::string& key, int32_t def) {
  return StrToIntDef(ReadString(section, key, ""), def);
}

Status IniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  return WriteString(section, key, Fmt("%d", value));
}

namespace {

// A line "[name]" (blanks allowed around it) names a section.
bool SectionName(std::string_view line, std::string_view* name) {
  std::string_view t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

bool KeyLine(std::string_view line, std::string_view* key, std::string_view* value) {
  std::string_view t = TrimLeft(line);
  if (t.empty() || t.front() == ';') return false;
  // The first '=' splits the line, so a key never holds one but a value may: "a=b=c" gives key "a"
  // and value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return std::string(v.substr(1, v.size() - 2));
  return std::string(v);
}

}  // namespace

std::string ProfileIniFile::ReadString(const std::string& section, const std::string& key,
                                       const std::string& def) {
  std::string data;
  if (!fs_.Read(path_, &data).ok()) return def;
  bool in_section = false;
  bool seen_section = false;
  for (const std::string& line : SplitLines(data)) {
    std::string_view name;
    if (SectionName(line, &name)) {
      if (seen_section && in_section) break;  // only the first section of a name counts
      in_section = SameText(name, section);
      seen_section = seen_section || in_section;
      continue;
    }
    std::string_view k, v;
    // The caller's key is trimmed too before the caseless compare, and the first matching key of
    // the section returns.
    if (in_section && KeyLine(line, &k, &v) && SameText(k, Trim(key))) return Unquote(v);
  }
  return def;
}

Status ProfileIniFile::WriteString(const std::string& section, const std::string& key,
                                   const std::string& value) {
  std::string data;
  // A missing file counts as empty and is created by the write; a file that exists but cannot be
  // read fails the write with that status.
  if (fs_.IsFile(path_)) {
    Status s = fs_.Read(path_, &data);
    if (!s.ok()) return s;
  }
  std::vector<std::string> lines = SplitLines(data);
  std::string entry = std::string(Trim(key)) + "=" + value;
  // Find the section, the key in it, and the last non-empty line of the section.
  long sec = -1, hit = -1, last = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (SectionName(lines[i], &name)) {
      if (sec >= 0) break;
      if (SameText(name, section)) {
        sec = static_cast<long>(i);
        last = sec;
      }
      continue;
    }
    if (sec < 0) continue;
    // `last` starts at the header and then follows only non-blank lines, so a new key goes after
    // the section's last entry and before the blank lines that part it from the next section: in
    // the test, Other=x lands before the empty line ahead of [HTML Image].
    if (!Trim(lines[i]).empty()) last = static_cast<long>(i);
    std::string_view k, v;
    if (KeyLine(lines[i], &k, &v) && SameText(k, Trim(key))) {
      hit = static_cast<long>(i);
      break;
    }
  }
  if (hit >= 0) {
    // The whole line is replaced, so the key takes the caller's spelling.
    lines[static_cast<size_t>(hit)] = entry;
  } else if (sec >= 0) {
    lines.insert(lines.begin() + last + 1, entry);
  } else {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  }
  return fs_.Write(path_, JoinLinesCrLf(lines));
}

}  // namespace talvo
