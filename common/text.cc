/*
 * Byte-wise text helpers for code page 1252. Case mapping turns each byte into exactly one byte,
 * so every comparison, search and replacement that ignores case keeps the lengths and positions of
 * the original text; FindText, SameText and CompareText all rest on AnsiUpper. Link encoding uses
 * a table of the 32 bytes from 0x80 to 0x9F. UrlEncode turns each high byte into its Unicode value
 * and writes that as UTF-8 escapes. UrlDecode gathers runs of escapes, reads them as UTF-8 and
 * maps each character back to one byte, refusing any character that has no byte. The path helpers
 * treat both slashes, and a drive colon, as separators.
 */
#include "common/text.h"

#include <cstring>

namespace talvo {

// Bytes are read unsigned so the tests against 0xE0 and above work where char is signed. The
// capitals of the high letters lie 32 below them, as in ASCII, and the four letters outside that
// block are mapped one by one.
char AnsiUpper(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  // Latin-1 letters of code page 1252, except the division sign and y with diaeresis.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 32);
  switch (u) {
    case 0x9A: return static_cast<char>(0x8A);  // s caron
    case 0x9C: return static_cast<char>(0x8C);  // oe
    case 0x9E: return static_cast<char>(0x8E);  // z caron
    case 0xFF: return static_cast<char>(0x9F);  // y diaeresis
    default: return c;
  }
}

// The mirror of AnsiUpper: each pair here is a pair mapped there, so AnsiLower(AnsiUpper(c)) gives
// c back for every byte that AnsiUpper changes.
char AnsiLower(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return static_cast<char>(u + 32);
  switch (u) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return c;
  }
}

// One byte in, one byte out, so the result always has the length of `s`.
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AnsiUpper(c);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AnsiLower(c);
  return r;
}

// Compares the upper-case forms as unsigned bytes, so high letters sort after ASCII. When one text
// is a prefix of the other, the shorter sorts first: "ab" comes before "ABC".
int CompareText(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(AnsiUpper(a[i]));
    auto y = static_cast<unsigned char>(AnsiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  // The size test comes first, so texts of different lengths are refused without a scan.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

bool StartsText(std::string_view prefix, std::string_view s) {
  // The size check keeps substr within `s`; an empty prefix matches every text.
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  // The size check before it keeps s.size() - suffix.size() from wrapping; an empty suffix matches
  // every text.
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

// Tries each start from `from` up to the last one where `needle` still fits, testing the first
// folded byte before the full SameText. An empty needle is found at `from` itself, even at the
// very end of `s`; a `from` past the end gives npos.
size_t FindText(std::string_view s, std::string_view needle, size_t from) {
  if (needle.empty()) return from <= s.size() ? from : std::string_view::npos;
  if (needle.size() > s.size()) return std::string_view::npos;
  char first = AnsiUpper(needle[0]);
  for (size_t i = from; i + needle.size() <= s.size(); ++i) {
    if (AnsiUpper(s[i]) == first && SameText(s.substr(i, needle.size()), needle)) return i;
  }
  return std::string_view::npos;
}

// Every byte up to 0x20 counts as blank, tabs, CR and LF included; because the read is unsigned,
// bytes above 127 are never trimmed.
std::string_view TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return s.substr(0, n);
}

// A text of blanks only gives an empty view. The views point into `s`, so they must not outlive
// it.
std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

// An empty `from` would be found at the same position forever, so the text is returned unchanged.
// Each search resumes after the match, so matches never overlap: "aaa" with "aa" replaced by "a"
// gives "a" plus the leftover "a", that is "aa".
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos)).append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

// The same loop as ReplaceAll. Skipping the match by from.size() bytes is right because case
// folding never changes the byte count.
std::string ReplaceAllText(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = FindText(s, from, pos);
    if (hit == std::string_view::npos) break;
    out.append(s.substr(pos, hit - pos)).append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

// A "&" is dropped and the byte after it is copied as it is, so "&&" leaves one "&" and that
// copied "&" cannot mark anything. "A&&&B" gives "A", then "&", then "B".
std::string StripMnemonic(std::string_view caption) {
  std::string out;
  out.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 == caption.size()) break;  // a trailing marker marks nothing
      ++i;
    }
    out.push_back(caption[i]);
  }
  return out;
}

std::string EscapeMnemonic(std::string_view text) { return ReplaceAll(text, "&", "&&"); }

// The search for `word` is case-sensitive. The text before the match and the text from the match
// on are escaped separately, so the single "&" put between them is the only marker: "R&D" with "D"
// gives "R&&" + "&" + "D".
std::string MarkMnemonic(std::string_view text, std::string_view word) {
  size_t at = word.empty() ? std::string_view::npos : text.find(word);
  if (at == std::string_view::npos) return EscapeMnemonic(text);
  return EscapeMnemonic(text.substr(0, at)) + "&" + EscapeMnemonic(text.substr(at));
}

// A CR followed by an LF is taken as one break by skipping the LF; any other CR or LF ends a line
// by itself, so "\n\r" gives two breaks. A text ending in a break leaves start at the end, which
// adds no line; an empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// The size is counted first so the output is reserved once: each line plus two bytes for CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
  size_t total = 0;
  for (const auto& l : lines) total += l.size() + 2;
  std::string out;
  out.reserve(total);
  for (const auto& l : lines) out.append(l).append("\r\n");
  return out;
}

// Only leading blanks are skipped; a blank after the sign or at the end fails the parse. The sign
// comes before any "$" or "0x", so "-$10" gives -16. An empty text, or a prefix with no digit
// after it, fails.
bool TryStrToInt(std::string_view s, int32_t* out) {
  s = TrimLeft(s);
  bool neg = false;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    v = v * base + d;
    // Stopping as soon as the value passes 0xFFFFFFFF keeps v * base + d within int64 for any
    // number of digits.
    if (v > 0xFFFFFFFFLL) return false;
  }
  // A hexadecimal value up to 0xFFFFFFFF wraps into the sign bit: "$FFFFFFFF" gives -1, and a
  // minus sign negates modulo 2^32.
  if (base == 10) {
    // A negative decimal may be one larger, so "-2147483648" parses and "2147483648" fails.
    if (neg ? v > 2147483648LL : v > 2147483647LL) return false;
    *out = static_cast<int32_t>(neg ? -v : v);
  } else {
    // Hexadecimal texts cover the whole 32-bit pattern.
    auto u = static_cast<uint32_t>(v);
    *out = static_cast<int32_t>(neg ? 0u - u : u);
  }
  return true;
}

// `v` is read only after a successful parse, and TryStrToInt writes its output only on success.
int32_t StrToIntDef(std::string_view s, int32_t def) {
  int32_t v;
  return TryStrToInt(s, &v) ? v : def;
}

// memchr stops at the first zero inside the field, so a field filled to its end needs no
// terminator; a size of 0 gives an empty text.
std::string FieldText(const unsigned char* p, size_t size) {
  const void* z = std::memchr(p, 0, size);
  size_t n = z ? static_cast<size_t>(static_cast<const unsigned char*>(z) - p) : size;
  return std::string(reinterpret_cast<const char*>(p), n);
}

namespace {

// Code page 1252 above 127: 0x80..0x9F as their Unicode characters (the five bytes the code
// page leaves free stand for the control characters of the same number), the rest as Latin-1.
const uint16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only 0x80..0x9F need the table; every other byte has the Unicode value of its own number.
uint32_t AnsiToUnicode(unsigned char c) { return c >= 0x80 && c < 0xA0 ? k1252High[c - 0x80] : c; }

// The reverse of AnsiToUnicode. ASCII and 0xA0..0xFF map to themselves; anything else is looked up
// by a linear search of the 32 table entries. On false, `c` is left untouched.
bool UnicodeToAnsi(uint32_t u, unsigned char* c) {
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
    *c = static_cast<unsigned char>(u);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (k1252High[i] == u) {
      *c = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

// Always writes three characters with upper-case hex digits, for example 0x2F as "%2F".
void AppendEscape(std::string* out, unsigned char b) {
  static const char kHex[] = "0123456789ABCDEF";
  out->push_back('%');
  out->push_back(kHex[b >> 4]);
  out->push_back(kHex[b & 15]);
}

// -1 marks a byte that is not a hex digit, which makes UrlDecode take the "%" literally.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of escapes, read as UTF-8 and appended in code page 1252.
bool Utf8ToAnsi(const std::string& bytes, std::string* out) {
  // kLeast holds the smallest value that each sequence length may encode; a smaller value is an
  // overlong form. For example, C0 AF gives 0x2F, which is below 0x80, so it is refused.
  static const uint32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  for (size_t i = 0; i < bytes.size();) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // The lead byte's high bits give the number of continuation bytes. The value 4 stands for a
    // byte that cannot lead a sequence: a lone continuation byte, or 0xF8 and above. It is refused
    // below, together with any sequence cut short by the end of the run.
    size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 4;
    if (extra > 3 || i + extra >= bytes.size()) return false;
    // The lead keeps 5, 4 or 3 payload bits for 1, 2 or 3 continuation bytes (0x3F shifted right
    // by the count), and six bits of each continuation byte follow.
    uint32_t u = extra == 0 ? b : b & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      u = u << 6 | (c & 0x3F);
    }
    unsigned char a;
    if (u < kLeast[extra] || !UnicodeToAnsi(u, &a)) return false;  // overlong, or not in the code page
    out->push_back(static_cast<char>(a));
    i += extra + 1;
  }
  return true;
}

}  // namespace

// A byte above 127 is written as the UTF-8 of its Unicode value: two bytes below 0x800, otherwise
// three, which is enough since every value fits in 16 bits. For 0xFC: 0xC0 | 0xFC >> 6 = 0xC3 and
// 0x80 | 0x3C = 0xBC, giving "%C3%BC".
std::string UrlEncode(std::string_view s, bool keep_folders) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(ch);
    } else if (keep_folders && (c == '/' || c == '\\')) {
      out.push_back('/');
    } else if (c < 0x80) {
      AppendEscape(&out, c);
    } else {
      uint32_t u = AnsiToUnicode(c);
      if (u < 0x800) {
        AppendEscape(&out, static_cast<unsigned char>(0xC0 | u >> 6));
      } else {
        AppendEscape(&out, static_cast<unsigned char>(0xE0 | u >> 12));
        AppendEscape(&out, static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F)));
      }
      AppendEscape(&out, static_cast<unsigned char>(0x80 | (u & 0x3F)));
    }
  }
  return out;
}

// Consecutive escapes are collected in `run` and converted together, since one character can take
// up to three escaped bytes. The run is flushed before each literal byte and at the end. `out` is
// cleared first and holds a partial result when false is returned.
bool UrlDecode(std::string_view s, std::string* out) {
  out->clear();
  std::string run;  // the bytes of consecutive escapes
  for (size_t i = 0; i < s.size(); ++i) {
    // The test needs two bytes after the "%"; a "%" closer to the end than that is copied as it
    // is.
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        run.push_back(static_cast<char>(hi << 4 | lo));
        i += 2;
        continue;
      }
    }
    if (!run.empty() && !Utf8ToAnsi(run, out)) return false;
    run.clear();
    out->push_back(s[i]);  // a "%" without two hex digits stands for itself
  }
  return run.empty() || Utf8ToAnsi(run, out);
}

namespace {
// Scans from the end for the last "\" or "/", or also ":" when `with_colon`; npos when there is
// none.
size_t LastSeparator(std::string_view path, bool with_colon) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (c == '\\' || c == '/' || (with_colon && c == ':')) return i - 1;
  }
  return std::string_view::npos;
}
}  // namespace

// Because the colon is a separator, a drive-relative "C:x.ini" gives "x.ini".
std::string ExtractFileName(std::string_view path) {
  size_t sep = LastSeparator(path, true);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractFilePath(std::string_view path) {
  size_t sep = LastSeparator(path, true);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep + 1));
}

// The dot is searched for only in the name, so a dot in a folder never counts. The result includes
// the dot (".ini" for "x.ini") and is empty when there is no dot.
std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A dot before the start of the name lies in a folder and is ignored, so "C:\p.d\dodozed" gets
// ".ini" appended instead of losing ".d\dodozed".
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  size_t name_start = LastSeparator(path, true);
  name_start = name_start == std::string_view::npos ? 0 : name_start + 1;
  size_t dot = path.rfind('.');
  std::string base(dot != std::string_view::npos && dot >= name_start ? path.substr(0, dot) : path);
  return base + std::string(ext);
}

// Either slash already counts as a trailing separator; an empty path becomes "\".
std::string IncludeTrailingBackslash(std::string_view path) {
  std::string r(path);
  if (r.empty() || (r.back() != '\\' && r.back() != '/')) r.push_back('\\');
  return r;
}

// Removes at most one separator.
std::string ExcludeTrailingBackslash(std::string_view path) {
  std::string r(path);
  if (!r.empty() && (r.back() == '\\' || r.back() == '/')) r.pop_back();
  return r;
}

}  // namespace talvo
