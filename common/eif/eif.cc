#include "common/eif/eif.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace talvo::eif {

namespace {

const char* const kKeyNames[kKeyCount] = {
    "ANNOTATION", "ATTRIBUTES", "BEGINTYPE", "BKG_COLOUR", "BOLD", "BOXTYPE", "CHARSET", "CLASS",
    "CLIPPRECISION", "CONTROL", "CORNER_COORD", "DASH", "DESCRIPTION", "DESTINATION_BOX_ID",
    "DGR_BKG_COLOUR", "DGR_LAYOUT", "DGR_PAGEORIENT", "DGR_PRINTZOOM", "DGR_SHOWALLTEXT",
    "DGR_UPDTIME", "DGR_ZOOM", "ENDTYPE", "ESCAPEMENT", "EXT_LINK", "FACENAME", "FILE", "FONT_NR1",
    "FONT_NR2", "FONT_NR3", "FONT_NR4", "FONT_NR5", "FONT_NR6", "FONT_NR", "FRAME", "FROM_BOX_ID",
    "GAP", "HEIGHT", "ICON_RECT", "ICONIZED", "ICONTYPE", "ICON", "ISN", "ITALIC", "LINE_COLOUR",
    "NAME", "OBJECT", "OPERATIONS", "ORIENTATION", "OUTPRECISION", "PACKAGE", "PALETTENAME",
    "PARAM_STR", "PICTURE", "PITCH_AND_FAMILY", "PROPERTIES", "QUALITY", "RECORD_ID", "SHADOW",
    "STEREOTYPE", "STRIKEOUT", "SUBTYPE", "SYMBOLID", "TEXT10_WIDTH", "TEXT10_X_POS",
    "TEXT10_Y_POS", "TEXT10", "TEXT11_WIDTH", "TEXT11_X_POS", "TEXT11_Y_POS", "TEXT11",
    "TEXT1_WIDTH", "TEXT1_X_POS", "TEXT1_Y_POS", "TEXT1", "TEXT2_WIDTH", "TEXT2_X_POS",
    "TEXT2_Y_POS", "TEXT2", "TEXT3_WIDTH", "TEXT3_X_POS", "TEXT3_Y_POS", "TEXT3", "TEXT4_WIDTH",
    "TEXT4_X_POS", "TEXT4_Y_POS", "TEXT4", "TEXT5_WIDTH", "TEXT5_X_POS", "TEXT5_Y_POS", "TEXT5",
    "TEXT6_WIDTH", "TEXT6_X_POS", "TEXT6_Y_POS", "TEXT6", "TEXT7_WIDTH", "TEXT7_X_POS",
    "TEXT7_Y_POS", "TEXT7", "TEXT8_WIDTH", "TEXT8_X_POS", "TEXT8_Y_POS", "TEXT8", "TEXT9_WIDTH",
    "TEXT9_X_POS", "TEXT9_Y_POS", "TEXT9", "TEXT_COLOUR", "TEXT_WIDTH", "TEXT_X_POS",
    "TEXT_Y_POS", "TEXT_VISIBILITY", "TEXT", "TYPE", "UNDERLINE", "UPDTIME", "WEIGHT", "WIDTH",
    "X_POS", "Y_POS"};

// Keys grouped by their first letter, each group in table order, so that matching a field
// tests only the keys that can begin it.
struct KeyIndex {
  std::vector<int> by_first[256];
  KeyIndex() {
    for (int k = 0; k < kKeyCount; ++k)
      by_first[static_cast<unsigned char>(kKeyNames[k][0])].push_back(k);
  }
};
// The keys by their whole text. A field's key is mostly followed by "=", which no key holds:
// then the text before it names the key that matches first, unless an earlier key of the
// table is a prefix of it, and such keys are left out here.
struct KeyTable {
  static constexpr size_t kSlots = 512;
  static constexpr size_t kLongest = 16;
  int16_t slots[kSlots];
  uint8_t lengths[kKeyCount];
  uint64_t words[kKeyCount][2];  // the key's text as two words, zeros behind its end
  static uint64_t Mask(size_t n) { return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1; }
  static size_t Slot(uint64_t a, uint64_t b, size_t n) {
    const uint64_t h = (a * 0x9E3779B97F4A7C15ULL) ^ (b * 0xC2B2AE3D27D4EB4FULL) ^ n;
    return static_cast<size_t>((h ^ (h >> 29)) * 0x165667B19E3779F9ULL >> 55) % kSlots;
  }
  // The place of the first "=" in a word, 8 when there is none.
  static size_t FirstEquals(uint64_t w) {
    const uint64_t x = w ^ 0x3D3D3D3D3D3D3D3DULL;
    const uint64_t t = (x - 0x0101010101010101ULL) & ~x & 0x8080808080808080ULL;
    return t == 0 ? 8 : static_cast<size_t>(__builtin_ctzll(t)) / 8;
  }
  KeyTable() {
    std::fill(std::begin(slots), std::end(slots), int16_t{-1});
    for (int k = 0; k < kKeyCount; ++k) {
      const std::string_view name = kKeyNames[k];
      lengths[k] = static_cast<uint8_t>(name.size());
      char padded[kLongest] = {};
      std::memcpy(padded, name.data(), std::min(name.size(), kLongest));
      std::memcpy(&words[k][0], padded, 8);
      std::memcpy(&words[k][1], padded + 8, 8);
      bool shadowed = false;
      for (int e = 0; e < k; ++e) shadowed = shadowed || name.substr(0, std::strlen(kKeyNames[e])) == kKeyNames[e];
      if (shadowed || name.size() > kLongest) continue;
      size_t at = Slot(words[k][0], words[k][1], name.size());
      while (slots[at] >= 0) at = (at + 1) % kSlots;
      slots[at] = static_cast<int16_t>(k);
    }
  }
  // The key that the text before the first "=" of `text` is, or -1.
  int Find(std::string_view text) const {
    if constexpr (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return -1;  // words read as on x86
    if (text.size() < kLongest + 1) {
      char padded[kLongest + 1] = {};
      std::memcpy(padded, text.data(), text.size());
      return Find(std::string_view(padded, sizeof padded));
    }
    uint64_t a, b;
    std::memcpy(&a, text.data(), 8);
    std::memcpy(&b, text.data() + 8, 8);
    size_t n = FirstEquals(a);
    if (n == 8) n += FirstEquals(b);
    if (n == kLongest && text[kLongest] != '=') return -1;
    a &= Mask(n);
    b &= n > 8 ? Mask(n - 8) : 0;
    for (size_t at = Slot(a, b, n); slots[at] >= 0; at = (at + 1) % kSlots) {
      const int k = slots[at];
      if (lengths[k] == n && words[k][0] == a && words[k][1] == b) return k;
    }
    return -1;
  }
};
const KeyTable kKeys;

const KeyIndex& Index() {
  static const KeyIndex index;
  return index;
}

// The first table key that a text (not empty) begins with, trying the keys in table order: for
// a key not followed by "=", or one that an earlier key is a prefix of.
int MatchKeyInOrder(std::string_view text) {
  for (int k : Index().by_first[static_cast<unsigned char>(text[0])]) {
    if (text.size() >= kKeys.lengths[k] && std::memcmp(text.data(), kKeyNames[k], kKeys.lengths[k]) == 0)
      return k;
  }
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}
std::string_view TrimTrailing(std::string_view s) {
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Whether a value holds a CR; short values (most of them) are looked through here.
bool HasCr(std::string_view v) {
  if (v.size() >= 32) return std::memchr(v.data(), '\r', v.size()) != nullptr;
  bool cr = false;
  for (char c : v) cr |= c == '\r';
  return cr;
}

// The characters between fields: line breaks, spaces and the separators. One bit per
// character below 64.
bool Skipped(char c) {
  constexpr uint64_t kSkipped = (uint64_t{1} << '\n') | (uint64_t{1} << '\r') |
                                (uint64_t{1} << kFS) | (uint64_t{1} << kGS) |
                                (uint64_t{1} << kRS) | (uint64_t{1} << ' ');
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 64 && ((kSkipped >> u) & 1);
}

// Equal but for the case of ASCII letters; `lower` is in lower case.
bool EqualsLower(std::string_view s, std::string_view lower) {
  if (s.size() != lower.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}
// Equal but for the case of ASCII letters, on both sides.
bool EqualsLowerBoth(std::string_view a, std::string_view b) {
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A cursor over one value.
struct Scan {
  std::string_view s;
  size_t i = 0;
  bool End() const { return i >= s.size(); }
  char Peek() const { return End() ? '\0' : s[i]; }
  void SkipSpaces() {
    while (!End() && (s[i] == ' ' || s[i] == '\t')) ++i;
  }
  void SkipBlanks() {
    while (!End() && IsBlank(s[i])) ++i;
  }
  // The next character that is not blank, without moving.
  char PeekPastBlanks() const {
    size_t j = i;
    while (j < s.size() && IsBlank(s[j])) ++j;
    return j < s.size() ? s[j] : '\0';
  }
  // Up to the first of `stops` or a NUL.
  std::string_view TakeUntil(const char* stops) {
    uint64_t stop[4] = {1, 0, 0, 0};
    for (const char* c = stops; *c; ++c) {
      const unsigned char u = static_cast<unsigned char>(*c);
      stop[u >> 6] |= uint64_t{1} << (u & 63);
    }
    size_t start = i;
    while (!End()) {
      const unsigned char u = static_cast<unsigned char>(s[i]);
      if ((stop[u >> 6] >> (u & 63)) & 1) break;
      ++i;
    }
    return s.substr(start, i - start);
  }
};

bool ReadVisibility(Scan& sc, Visibility* v) {
  switch (sc.Peek()) {
    case '+': *v = Visibility::kPublic; break;
    case '#': *v = Visibility::kProtected; break;
    case '-': *v = Visibility::kPrivate; break;
    default: return false;
  }
  ++sc.i;
  return true;
}

// An optional "<<" text ">>" of a member entry. False when the brackets are broken.
bool ReadMemberStereotype(Scan& sc, std::optional<std::string_view>* out) {
  if (sc.s.substr(sc.i, 2) != "<<") return true;
  size_t close = sc.s.find(">>", sc.i + 2);
  if (close == std::string_view::npos) return false;
  std::string_view inner = sc.s.substr(sc.i + 2, close - sc.i - 2);
  if (inner.find('>') != std::string_view::npos || inner.find('\n') != std::string_view::npos)
    return false;
  *out = TrimSpaces(inner);
  sc.i = close + 2;
  return true;
}

// "{" ... "}" at the cursor; false when the closing brace is missing.
bool ReadBraces(Scan& sc, std::optional<std::string_view>* out) {
  size_t close = sc.s.find('}', sc.i + 1);
  if (close == std::string_view::npos) return false;
  *out = sc.s.substr(sc.i + 1, close - sc.i - 1);
  sc.i = close + 1;
  return true;
}

// After an entry only spaces may follow up to the line break.
bool AtEntryEnd(Scan& sc) {
  sc.SkipSpaces();
  if (sc.Peek() == '\r') ++sc.i;
  return sc.End() || sc.Peek() == '\n';
}

// Continues an entry across a line break when the next character that is not blank is one of
// `continuations`.
void ContinueLine(Scan& sc, const char* continuations) {
  sc.SkipSpaces();
  if (sc.Peek() != '\n' && sc.Peek() != '\r') return;
  char next = sc.PeekPastBlanks();
  if (next != '\0' && std::strchr(continuations, next) != nullptr) sc.SkipBlanks();
}

std::optional<bool> ReadFlag(std::string_view value) {
  if (EqualsLower(value, "true")) return true;
  if (EqualsLower(value, "false")) return false;
  return std::nullopt;
}

std::optional<int32_t> ReadLength(std::string_view value) {
  size_t i = 0;
  bool neg = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) neg = value[i++] == '-';
  size_t digits = i;
  int64_t v = 0;
  while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
    if (v < 100000000000LL) v = v * 10 + (value[i] - '0');
    ++i;
  }
  if (i == digits) return std::nullopt;
  if (i < value.size() && value[i] == '.') {
    ++i;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') ++i;
  }
  if (i != value.size() || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(neg ? -v : v);
}

}  // namespace

const char* KeyName(int key) { return key >= 0 && key < kKeyCount ? kKeyNames[key] : ""; }

int MatchKey(std::string_view text) {
  if (text.empty()) return -1;
  if (int key = kKeys.Find(text); key >= 0) return key;
  return MatchKeyInOrder(text);
}

FieldSet& FieldSet::operator=(const FieldSet& other) {
  if (this == &other) return *this;
  fields_ = other.fields_;
  own_.reset();
  if (other.own_) {
    own_ = std::make_unique<std::vector<char>>(*other.own_);
    for (Field& f : fields_)
      if (f.owned) f.data = own_->data() + (f.data - other.own_->data());
  }
  present_[0] = other.present_[0];
  present_[1] = other.present_[1];
  record = other.record;
  return *this;
}

void FieldSet::Set(int key, std::string_view value) {
  if (value.empty() || !TableKey(key)) return Put(key, std::string_view(), false);
  if (!own_) own_ = std::make_unique<std::vector<char>>();
  std::vector<char>& own = *own_;
  const size_t at = own.size();
  if (own.capacity() - at < value.size()) {
    // A new block: the old one stays readable until the copy is made, even when `value` lies
    // in it; then the owned views move along.
    std::vector<char> grown;
    grown.reserve(std::max({own.capacity() * 2, at + value.size(), size_t{64}}));
    grown.resize(at + value.size());
    if (at > 0) std::memcpy(grown.data(), own.data(), at);
    std::memcpy(grown.data() + at, value.data(), value.size());
    for (Field& f : fields_)
      if (f.owned) f.data = grown.data() + (f.data - own.data());
    own.swap(grown);
  } else {
    // Within the capacity the block stays where it is, and so does `value` if it lies in it.
    own.resize(at + value.size());
    std::memcpy(own.data() + at, value.data(), value.size());
  }
  Put(key, std::string_view(own.data() + at, value.size()), true);
}

void FieldSet::Replace(int key, std::string_view value, bool owned) {
  for (Field& f : fields_) {
    if (f.key == key) {
      f.data = value.data();
      f.size = static_cast<uint32_t>(value.size());
      f.owned = owned;
      return;
    }
  }
}

void FieldSet::TooLong() { throw std::length_error("an EIF value of 4 GiB or more"); }

namespace {

// The fields of `text`, added to `out` as they come.
bool AddFields(std::string_view text, FieldSet* out) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (true) {
    while (p < end && Skipped(*p)) ++p;
    if (p >= end) return true;
    const std::string_view rest(p, static_cast<size_t>(end - p));
    int key = kKeys.Find(rest);
    if (key < 0) key = MatchKeyInOrder(rest);
    if (key < 0) return false;
    // The one character behind the key separates it from the value, whatever it is.
    if (static_cast<size_t>(end - p) <= kKeys.lengths[key] + 1u) {
      out->SetView(key, std::string_view());
      return true;
    }
    p += kKeys.lengths[key] + 1u;
    const char* gs = static_cast<const char*>(std::memchr(p, kGS, static_cast<size_t>(end - p)));
    if (gs == nullptr) gs = end;
    const std::string_view raw = p < gs ? std::string_view(p, static_cast<size_t>(gs - p)) : std::string_view();
    if (!HasCr(raw)) {
      out->SetView(key, raw);
    } else {
      std::string value;
      value.reserve(raw.size());
      for (char c : raw) {
        if (c != '\r') value.push_back(c);
      }
      out->Set(key, value);
    }
    p = gs;
  }
}

}  // namespace

bool ReadFields(std::string_view text, FieldSet* out) {
  out->Clear();
  // One field per GS at most: the list is made once at its size.
  out->Reserve(CountSeparators(text).gs + 1);
  return AddFields(text, out);
}

bool ReadFields(std::string_view text, FieldSet* out, FieldSet* scratch) {
  scratch->Clear();
  const bool read = AddFields(text, scratch);
  const int record = out->record;
  *out = *scratch;
  out->record = record;
  return read;
}

Separators CountSeparators(std::string_view text) {
  Separators n;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t left = text.size();
  // Counted in blocks that one byte can count, so that the loop runs on many bytes at once.
  while (left > 0) {
    const size_t block = std::min<size_t>(left, 255);
    unsigned char rs = 0, gs = 0;
    for (size_t i = 0; i < block; ++i) {
      rs += p[i] == static_cast<unsigned char>(kRS);
      gs += p[i] == static_cast<unsigned char>(kGS);
    }
    n.rs += rs;
    n.gs += gs;
    p += block;
    left -= block;
  }
  return n;
}

size_t CopyLength(std::string_view text) {
  size_t i = 3;
  while (i < text.size()) {
    const void* rs = std::memchr(text.data() + i, kRS, text.size() - i);
    if (rs == nullptr) break;
    i = static_cast<size_t>(static_cast<const char*>(rs) - text.data());
    if (text[i - 1] == kRS || text[i - 3] == kRS) return i + 1;
    ++i;
  }
  return text.size();
}

Split SplitText(std::string_view text) {
  Split out;
  out.has_header =
      SplitText(text, &out.header, [&](std::string_view object) { out.objects.push_back(object); });
  return out;
}

std::optional<std::string_view> ReadStereotype(std::string_view value) {
  if (value.size() <= 4 || value.substr(0, 2) != "<<" || value.substr(value.size() - 2) != ">>")
    return std::nullopt;
  return value.substr(2, value.size() - 4);
}

const char* VisibilityWord(Visibility v) {
  switch (v) {
    case Visibility::kPublic: return "Public";
    case Visibility::kProtected: return "Protected";
    case Visibility::kPrivate: return "Private";
    default: return "Implementation";
  }
}

bool ReadAttributes(std::string_view value, std::vector<Attribute>* out) {
  std::vector<Attribute>& list = *out;
  list.clear();
  Scan sc{value};
  while (true) {
    sc.SkipBlanks();
    if (sc.End()) break;
    Attribute a;
    ReadVisibility(sc, &a.visibility);
    sc.SkipBlanks();
    if (!ReadMemberStereotype(sc, &a.stereotype)) return false;
    sc.SkipBlanks();
    a.name = TrimTrailing(sc.TakeUntil(":={}\n"));
    if (a.name.empty()) return false;
    ContinueLine(sc, ":={");
    if (sc.Peek() == ':') {
      ++sc.i;
      sc.SkipBlanks();
      a.type = TrimTrailing(sc.TakeUntil(":={}\n"));
      ContinueLine(sc, "={");
    }
    if (sc.Peek() == '=') {
      ++sc.i;
      sc.SkipBlanks();
      a.initial = TrimTrailing(sc.TakeUntil("{}\n"));
      ContinueLine(sc, "{");
    }
    if (sc.Peek() == '{' && !ReadBraces(sc, &a.properties)) return false;
    if (!AtEntryEnd(sc)) return false;
    list.push_back(std::move(a));
  }
  return true;
}

std::optional<std::vector<Attribute>> ReadAttributes(std::string_view value) {
  std::vector<Attribute> list;
  list.reserve(4);  // most lists are short: one block for them
  if (!ReadAttributes(value, &list)) return std::nullopt;
  return list;
}

bool ReadParameters(std::string_view value, std::vector<Parameter>* out) {
  std::vector<Parameter>& list = *out;
  list.clear();
  Scan sc{value};
  sc.SkipBlanks();
  if (sc.End()) return true;
  const char* kWordStops = ":=, \t\n\r";
  while (true) {
    sc.SkipBlanks();
    if (sc.End() || std::strchr(":=,", sc.Peek()) != nullptr) return false;
    Parameter p;
    std::string_view first = sc.TakeUntil(kWordStops);
    sc.SkipBlanks();
    if (!sc.End() && std::strchr(":=,", sc.Peek()) == nullptr) {
      std::string_view second = sc.TakeUntil(kWordStops);
      if (first == "in" || first == "out" || first == "inout") p.mode = first;
      p.name = second;
      sc.SkipBlanks();
    } else {
      p.name = first;
    }
    if (sc.Peek() == ':') {
      ++sc.i;
      sc.SkipBlanks();
      if (sc.End() || std::strchr(":=,", sc.Peek()) != nullptr) return false;
      p.type = sc.TakeUntil(kWordStops);
      sc.SkipBlanks();
    }
    if (sc.Peek() == '=') {
      ++sc.i;
      sc.SkipBlanks();
      if (sc.End() || sc.Peek() == ',') return false;
      p.default_value = TrimTrailing(sc.TakeUntil(",\n"));
      sc.SkipBlanks();
    }
    list.push_back(std::move(p));
    if (sc.End()) break;
    if (sc.Peek() != ',') return false;
    ++sc.i;
    sc.SkipBlanks();
    if (sc.End()) return false;  // a list may not end with a comma
  }
  return true;
}

std::optional<std::vector<Parameter>> ReadParameters(std::string_view value) {
  std::vector<Parameter> list;
  list.reserve(4);  // most lists are short: one block for them
  if (!ReadParameters(value, &list)) return std::nullopt;
  return list;
}

bool ReadOperations(std::string_view value, std::vector<Operation>* out) {
  std::vector<Operation>& list = *out;
  list.clear();
  Scan sc{value};
  while (true) {
    sc.SkipBlanks();
    if (sc.End()) break;
    Operation op;
    ReadVisibility(sc, &op.visibility);
    sc.SkipBlanks();
    if (!ReadMemberStereotype(sc, &op.stereotype)) return false;
    sc.SkipBlanks();
    std::string_view name = sc.TakeUntil("(\n");
    if (sc.Peek() != '(') return false;
    op.name = TrimTrailing(name);
    if (op.name.empty()) return false;
    ++sc.i;
    std::string_view params = sc.TakeUntil(")");
    if (sc.End() || params.find('(') != std::string_view::npos) return false;
    op.parameters = params;
    ++sc.i;
    sc.SkipSpaces();
    if (sc.Peek() == ':') {
      ++sc.i;
      sc.SkipSpaces();
      op.return_type = TrimTrailing(sc.TakeUntil(":={}\n"));
      sc.SkipSpaces();
    }
    if (sc.Peek() == '{' && !ReadBraces(sc, &op.properties)) return false;
    if (!AtEntryEnd(sc)) return false;
    list.push_back(std::move(op));
  }
  return true;
}

std::optional<std::vector<Operation>> ReadOperations(std::string_view value) {
  std::vector<Operation> list;
  list.reserve(4);  // most lists are short: one block for them
  if (!ReadOperations(value, &list)) return std::nullopt;
  return list;
}

Properties ReadProperties(std::string_view value) {
  // Tokens: words, "=" and ",".
  std::vector<std::string_view> tokens;
  tokens.reserve(16);
  for (size_t i = 0; i < value.size();) {
    char c = value[i];
    if (IsBlank(c)) {
      ++i;
    } else if (c == '=' || c == ',') {
      tokens.push_back(value.substr(i, 1));
      ++i;
    } else {
      size_t start = i;
      while (i < value.size() && !IsBlank(value[i]) && value[i] != '=' && value[i] != ',') ++i;
      tokens.push_back(value.substr(start, i - start));
    }
  }
  auto is_word = [](std::string_view t) { return t != "=" && t != ","; };
  Properties p;
  // The first item of a key counts; there are few keys, so a short list of those seen.
  std::vector<std::string_view> seen;
  seen.reserve(8);
  auto apply = [&](std::string_view key, std::string_view val) {
    for (std::string_view s : seen)
      if (s.size() == key.size() && EqualsLowerBoth(s, key)) return;
    seen.push_back(key);
    if (EqualsLower(key, "columntype")) {
      p.column_type = val;
    } else if (EqualsLower(key, "is_navigable")) {
      p.is_navigable = ReadFlag(val);
    } else if (EqualsLower(key, "length")) {
      p.length = ReadLength(val);
    } else if (EqualsLower(key, "nullsok")) {
      p.nulls_ok = ReadFlag(val);
    } else if (EqualsLower(key, "persistence")) {
      p.persistent = EqualsLower(val, "persistent");
    } else if (EqualsLower(key, "primarykey")) {
      p.primary_key = ReadFlag(val);
    } else if (EqualsLower(key, "unique")) {
      p.unique = ReadFlag(val);
    }
  };
  size_t n = tokens.size();
  auto skip_item = [&](size_t i) {
    while (i < n && tokens[i] != ",") ++i;
    return i;
  };
  for (size_t i = 0; i < n;) {
    if (tokens[i] == ",") {
      ++i;
      continue;
    }
    if (!is_word(tokens[i])) {
      i = skip_item(i);
      continue;
    }
    std::string_view key = tokens[i++];
    if (i == n || tokens[i] == ",") {
      apply(key, "true");
      continue;
    }
    if (is_word(tokens[i])) continue;  // the key is dropped; this word begins the next item
    ++i;                               // "="
    if (i == n || !is_word(tokens[i])) {
      i = skip_item(i);
      continue;
    }
    std::string_view val = tokens[i++];
    if (i < n && tokens[i] != ",") {
      i = skip_item(i);
      continue;
    }
    apply(key, val);
  }
  return p;
}

Multiplicity ReadMultiplicity(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
  if (value == "0..1") return Multiplicity::kZeroOne;
  if (value == "*") return Multiplicity::kMany;
  if (value == "1") return Multiplicity::kOne;
  if (value == "1..*") return Multiplicity::kOneMany;
  return Multiplicity::kNone;
}

std::optional<Qualifier> ReadQualifier(std::string_view value) {
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (value.empty() || value.front() == ':') return std::nullopt;
  Qualifier q;
  size_t colon = value.find(':');
  q.name = TrimSpaces(value.substr(0, colon));
  if (colon != std::string_view::npos) {
    std::string_view type = TrimSpaces(value.substr(colon + 1));
    if (!type.empty()) q.type = type;
  }
  return q;
}

}  // namespace talvo::eif
