// EIF, the host's diagram exchange text: the key table, field sets, splitting a text into its
// header and objects, and readers for the small languages inside field values.
#pragma once

#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvo::eif {

constexpr char kFS = 0x1C;  // opens and closes the diagram header
constexpr char kGS = 0x1D;  // ends every field
constexpr char kRS = 0x1E;  // separates objects

// The key table, in its fixed order. Order matters: a key comes before every key that is a
// prefix of it, because a field's key is the first table entry its text begins with.
enum Key : int {
  ANNOTATION, ATTRIBUTES, BEGINTYPE, BKG_COLOUR, BOLD, BOXTYPE, CHARSET, CLASS, CLIPPRECISION,
  CONTROL, CORNER_COORD, DASH, DESCRIPTION, DESTINATION_BOX_ID, DGR_BKG_COLOUR, DGR_LAYOUT,
  DGR_PAGEORIENT, DGR_PRINTZOOM, DGR_SHOWALLTEXT, DGR_UPDTIME, DGR_ZOOM, ENDTYPE, ESCAPEMENT,
  EXT_LINK, FACENAME, FILE, FONT_NR1, FONT_NR2, FONT_NR3, FONT_NR4, FONT_NR5, FONT_NR6, FONT_NR,
  FRAME, FROM_BOX_ID, GAP, HEIGHT, ICON_RECT, ICONIZED, ICONTYPE, ICON, ISN, ITALIC, LINE_COLOUR,
  NAME, OBJECT, OPERATIONS, ORIENTATION, OUTPRECISION, PACKAGE, PALETTENAME, PARAM_STR, PICTURE,
  PITCH_AND_FAMILY, PROPERTIES, QUALITY, RECORD_ID, SHADOW, STEREOTYPE, STRIKEOUT, SUBTYPE,
  SYMBOLID, TEXT10_WIDTH, TEXT10_X_POS, TEXT10_Y_POS, TEXT10, TEXT11_WIDTH, TEXT11_X_POS,
  TEXT11_Y_POS, TEXT11, TEXT1_WIDTH, TEXT1_X_POS, TEXT1_Y_POS, TEXT1, TEXT2_WIDTH, TEXT2_X_POS,
  TEXT2_Y_POS, TEXT2, TEXT3_WIDTH, TEXT3_X_POS, TEXT3_Y_POS, TEXT3, TEXT4_WIDTH, TEXT4_X_POS,
  TEXT4_Y_POS, TEXT4, TEXT5_WIDTH, TEXT5_X_POS, TEXT5_Y_POS, TEXT5, TEXT6_WIDTH, TEXT6_X_POS,
  TEXT6_Y_POS, TEXT6, TEXT7_WIDTH, TEXT7_X_POS, TEXT7_Y_POS, TEXT7, TEXT8_WIDTH, TEXT8_X_POS,
  TEXT8_Y_POS, TEXT8, TEXT9_WIDTH, TEXT9_X_POS, TEXT9_Y_POS, TEXT9, TEXT_COLOUR, TEXT_WIDTH,
  TEXT_X_POS, TEXT_Y_POS, TEXT_VISIBILITY, TEXT, TYPE, UNDERLINE, UPDTIME, WEIGHT, WIDTH, X_POS,
  Y_POS,
  kKeyCount
};
static_assert(kKeyCount == 119, "the key table holds 119 keys");

const char* KeyName(int key);

/// The key a field starting at `text` belongs to: the first table key that `text` begins with
/// (case-sensitive), or -1.
int MatchKey(std::string_view text);

/// The fields of a header or of one object: the keys of the table, each once. Only present
/// keys take room. A value read from a text is a view into that text, which must outlive the
/// set; a value that is made or changed (by Set, or with its line ends taken out) lives in the
/// set's own storage. A value is shorter than 4 GiB, as every text the host hands over is.
class FieldSet {
 public:
  FieldSet() = default;
  /// A set whose list of fields comes from `memory` (a model's many sets from one pool).
  explicit FieldSet(std::pmr::memory_resource* memory) : fields_(memory) {}
  FieldSet(const FieldSet& other) { *this = other; }
  FieldSet& operator=(const FieldSet& other);
  FieldSet(FieldSet&&) noexcept = default;
  FieldSet& operator=(FieldSet&&) noexcept = default;

  /// The value, or none when absent.
  std::optional<std::string_view> Get(int key) const {
    if (!Has(key)) return std::nullopt;
    for (const Field& f : fields_)
      if (f.key == key) return std::string_view(f.data, f.size);
    return std::nullopt;
  }
  bool Has(int key) const { return TableKey(key) && ((present_[key >> 6] >> (key & 63)) & 1); }
  /// The value, or "" when absent.
  std::string_view Value(int key) const { return Get(key).value_or(std::string_view()); }
  /// Stores a copy of `value`, replacing an earlier one of the same key. A key that is not in
  /// the table is not stored.
  void Set(int key, std::string_view value);
  /// Stores `value` itself, replacing an earlier one of the same key: the text it views must
  /// outlive the set.
  void SetView(int key, std::string_view value) { Put(key, value, false); }
  void Clear() {
    fields_.clear();
    own_.reset();
    present_[0] = present_[1] = 0;
  }
  void Reserve(size_t n) { fields_.reserve(n); }
  /// The room that a list of `n` fields takes.
  static size_t RoomFor(size_t n) { return n * sizeof(Field); }
  size_t size() const { return fields_.size(); }

  int record = 0;  // position of the record the fields were read from

 private:
  struct Field {
    const char* data;
    uint32_t size;
    uint8_t key;
    bool owned;  // the value lies in own_
  };
  static bool TableKey(int key) { return key >= 0 && key < kKeyCount; }
  void Put(int key, std::string_view value, bool owned) {
    if (!TableKey(key)) return;
    if (value.size() != static_cast<uint32_t>(value.size())) TooLong();
    if (!Has(key)) {
      fields_.push_back(
          Field{value.data(), static_cast<uint32_t>(value.size()), static_cast<uint8_t>(key), owned});
      present_[key >> 6] |= uint64_t{1} << (key & 63);
      return;
    }
    Replace(key, value, owned);
  }
  void Replace(int key, std::string_view value, bool owned);
  [[noreturn]] static void TooLong();

  std::pmr::vector<Field> fields_;
  // Owned values, one after the other. The block stays where it is when the set is moved, so
  // the views into it stay valid; growing or copying it moves them along.
  std::unique_ptr<std::vector<char>> own_;
  uint64_t present_[2] = {0, 0};  // a bit per key of the table that has a field
};

/// Reads the fields of `text` into `out` (cleared first). The values view `text`, which must
/// outlive `out`. Returns false when a field begins with no key: reading stops there and what
/// was read is kept.
bool ReadFields(std::string_view text, FieldSet* out);
/// The same, read first into `scratch`, a set kept from one call to the next: the list in
/// `out` is then made once at its size without counting the fields beforehand.
bool ReadFields(std::string_view text, FieldSet* out, FieldSet* scratch);

/// The separators in a text: an object follows every RS and a field ends at every GS, so
/// their counts bound the objects and fields it holds.
struct Separators {
  size_t rs = 0, gs = 0;
};
Separators CountSeparators(std::string_view text);

/// Length of the part of `text` that a reader copies: up to and including the end mark (the
/// first RS, from the fourth character on, whose previous character or the one three before
/// it is RS too), or the whole text when there is none.
size_t CopyLength(std::string_view text);

/// A text cut into its header and its objects (views into the text).
struct Split {
  bool has_header = false;     // false when the text holds no FS
  std::string_view header;
  std::vector<std::string_view> objects;
};
Split SplitText(std::string_view text);

/// The same cut without a list of its own: the header goes to `header` and `object` is called
/// with each object in turn. False when the text holds no FS.
template <class Object>
bool SplitText(std::string_view text, std::string_view* header, Object object) {
  const size_t open = text.find(kFS);
  if (open == std::string_view::npos) return false;
  const size_t close = text.find(kFS, open + 1);
  if (close == std::string_view::npos) {
    *header = text.substr(open + 1);
    return true;
  }
  *header = text.substr(open + 1, close - open - 1);
  size_t pos = text.find_first_of(std::string_view("\x1E\x1C", 2), close + 1);
  while (pos != std::string_view::npos) {
    const size_t next = text.find(kRS, pos + 1);
    const size_t end = next == std::string_view::npos ? text.size() : next;
    if (end - pos - 1 <= 2) break;
    object(text.substr(pos + 1, end - pos - 1));
    pos = next;
  }
  return true;
}

// ---- Value languages ----
// What the readers below give back views the value they read, which must outlive it.

/// "<<" name ">>": the name (a view into `value`); none for values of four characters or fewer
/// or without the brackets.
std::optional<std::string_view> ReadStereotype(std::string_view value);

enum class Visibility { kImplementation, kPublic, kProtected, kPrivate };
/// "Public", "Protected", "Private", "Implementation".
const char* VisibilityWord(Visibility v);

struct Attribute {
  Visibility visibility = Visibility::kImplementation;
  std::optional<std::string_view> stereotype;
  std::string_view name;
  std::optional<std::string_view> type;
  std::optional<std::string_view> initial;
  std::optional<std::string_view> properties;  // the text between the braces
};
/// The entries of an attribute list; none when any entry breaks the rules.
std::optional<std::vector<Attribute>> ReadAttributes(std::string_view value);
/// The same into `out`, whose room is used again; false when the list breaks the rules.
bool ReadAttributes(std::string_view value, std::vector<Attribute>* out);

struct Parameter {
  std::string_view mode;  // "in", "out", "inout" or ""
  std::string_view name;
  std::optional<std::string_view> type;
  std::optional<std::string_view> default_value;
};
/// The entries of a parameter list; none when the list breaks the rules. A blank list is empty.
std::optional<std::vector<Parameter>> ReadParameters(std::string_view value);
bool ReadParameters(std::string_view value, std::vector<Parameter>* out);

struct Operation {
  Visibility visibility = Visibility::kImplementation;
  std::optional<std::string_view> stereotype;
  std::string_view name;
  std::string_view parameters;  // the text between the parentheses
  std::optional<std::string_view> return_type;
  std::optional<std::string_view> properties;
};
std::optional<std::vector<Operation>> ReadOperations(std::string_view value);
bool ReadOperations(std::string_view value, std::vector<Operation>* out);

struct Properties {
  std::optional<std::string_view> column_type;
  std::optional<bool> is_navigable;
  std::optional<int32_t> length;
  std::optional<bool> nulls_ok;
  bool persistent = false;
  std::optional<bool> primary_key;
  std::optional<bool> unique;
};
/// A property list without its braces.
Properties ReadProperties(std::string_view value);

enum class Multiplicity { kNone, kZeroOne, kMany, kOne, kOneMany };
/// "0..1", "*", "1", "1..*" after trimming spaces; anything else is kNone.
Multiplicity ReadMultiplicity(std::string_view value);

struct Qualifier {
  std::string_view name;
  std::optional<std::string_view> type;
};
std::optional<Qualifier> ReadQualifier(std::string_view value);

}  // namespace talvo::eif
