/*
 * Keeps the type texts in two process-wide tables and answers lookups from them. LoadTypeTexts
 * expands the lists of type_text_table.h into one assignment per entry, taking each text from a
 * loader keyed by resource id. BuiltInTypeText expands the same lists into a switch, so by default
 * the tables receive the compiled-in texts. The tables must be loaded before any lookup. An
 * unknown diagram pair goes to the box set by SetTypeTextMessageBox, or to standard error when no
 * box is set.
 */
#include "dodozed/core/type_texts.h"

#include <array>

#include "common/format.h"
#include "common/text.h"
#include "dodozed/core/type_text_table.h"

namespace dodozed {

const char kTypeTextErrorCaption[] = "TALVO Model Exporter";

namespace {

constexpr int kTypes = 30;
constexpr int kSubTypes = 5;
// 30 types and 5 subtypes hold every listed diagram pair; 986 slots hold object codes 0 to 985.
constexpr int kObjectTypes = 986;

struct Tables {
  std::array<std::array<std::string, kSubTypes>, kTypes> long_names;  // [type][subtype - 1]
  std::array<std::string, kObjectTypes> object_names;
};

Tables& TypeTables() {
  static Tables tables;
  return tables;
}

// Not owned; it is left null until SetTypeTextMessageBox is called.
talvo::MessageBoxPort* g_box = nullptr;

void ShowUnknownType(int type, int subtype) {
  // For example, type 14 with subtype 0 gives "error: unknown diagram type: 14-0".
  std::string text = talvo::Fmt("error: unknown diagram type: %d-%d", type, subtype);
  if (g_box) {
    g_box->Show(kTypeTextErrorCaption, text, talvo::kMbOk | talvo::kMbIconError);
  } else {
    talvo::StderrMessageBox box;
    box.Show(kTypeTextErrorCaption, text, talvo::kMbOk | talvo::kMbIconError);
  }
}

}  // namespace

int LongTypeTextId(int type, int subtype) { return DODOZED_LONG_TYPE_ID(type, subtype); }
int ObjectTypeTextId(int code) { return DODOZED_OBJECT_TYPE_ID(code); }

std::string BuiltInTypeText(int id) {
#define DODOZED_LONG_CASE(t, s, text) \
  case DODOZED_LONG_TYPE_ID(t, s):    \
    return text;
#define DODOZED_OBJECT_CASE(c, text) \
  case DODOZED_OBJECT_TYPE_ID(c):    \
    return text;
  switch (id) {
    DODOZED_LONG_TYPE_NAMES(DODOZED_LONG_CASE)
    DODOZED_OBJECT_TYPE_NAMES(DODOZED_OBJECT_CASE)
    default:
      return std::string();
  }
#undef DODOZED_LONG_CASE
#undef DODOZED_OBJECT_CASE
}

void LoadTypeTexts(const TypeTextLoader& load) {
  Tables& t = TypeTables();
  // Resetting first makes any entry the loader does not supply come back empty, instead of keeping
  // a text from an earlier load.
  t = Tables();
// Subtype s goes to column s - 1. The indices are not range-checked, so every list row must fit
// the table sizes above.
#define DODOZED_LOAD_LONG(ty, s, text) t.long_names[ty][(s) - 1] = load(DODOZED_LONG_TYPE_ID(ty, s));
#define DODOZED_LOAD_OBJECT(c, text) t.object_names[c] = load(DODOZED_OBJECT_TYPE_ID(c));
  DODOZED_LONG_TYPE_NAMES(DODOZED_LOAD_LONG)
  DODOZED_OBJECT_TYPE_NAMES(DODOZED_LOAD_OBJECT)
#undef DODOZED_LOAD_LONG
#undef DODOZED_LOAD_OBJECT
}

void SetTypeTextMessageBox(talvo::MessageBoxPort* box) { g_box = box; }

std::string ShortTypeName(int type, int subtype) {
  static const char* const kShort[kTypes] = {
      "",   "CD",  "IT",  "",    "DT",  "PD", "SD",  "SF",  "RF", "PT",
      "TAB", "AT", "CM",  "ID",  "BP",  "TD", "ET",  "GF",  "ORG", "ATR",
      "BM", "CMP", "",    "SP",  "GLO", "PIC", "STE", "TAG", "CLDEF", "EXT"};
  // Only the type is range-checked, so the subtype never causes an error here, unlike in
  // LongTypeName. Type 13 returns "ID" even though it has no long name.
  if (type <= 0 || type >= kTypes) {
    ShowUnknownType(type, subtype);
    return std::string();
  }
  // Types 3 and 22 take their short name from the subtype, and their kShort entries are empty. For
  // type 3, subtype 1 gives DD and any other subtype gives ER; for type 22, subtype 4 gives PCK
  // and any other gives CL.
  if (type == 3) return subtype == 1 ? "DD" : "ER";
  if (type == 22) return subtype == 4 ? "PCK" : "CL";
  return kShort[type];
}

std::string LongTypeName(int type, int subtype) {
  // Type 0 passes this check but has no text, so it still reaches the error below.
  if (type >= 0 && type < kTypes && subtype >= 1 && subtype <= kSubTypes) {
    const std::string& text = TypeTables().long_names[type][subtype - 1];
    if (!text.empty()) return text;
  }
  ShowUnknownType(type, subtype);
  return "unknown";
}

std::string ObjectTypeName(uint16_t code) {
  // For example, 1113 - 1000 = 113, and 113 / 8 = 14 with 113 % 8 = 1, giving "Business Process".
  // A remainder of 0, 6 or 7 yields a subtype with no text, which shows an error box.
  if (code > 1000) return LongTypeName((code - 1000) / 8, (code - 1000) % 8);
  // Unlisted codes below 986 return an empty text without a box. Codes from 986 to 1000 fall
  // through to "unknown (n)", also without a box.
  if (code < kObjectTypes) return TypeTables().object_names[code];
  return talvo::Fmt("unknown (%d)", static_cast<int>(code));
}

bool KnownDiagramType(int type, int subtype) {
  return type > 0 && type < kTypes && subtype >= 1 && subtype <= kSubTypes &&
         !TypeTables().long_names[type][subtype - 1].empty();
}

bool KnownObjectType(uint16_t code) {
  // Every code up to 1000 counts as known, even one with an empty text, because ObjectTypeName
  // shows no box for any of them.
  return code <= 1000 || KnownDiagramType((code - 1000) / 8, (code - 1000) % 8);
}

std::string UnderscoreToSpace(std::string_view text) { return talvo::ReplaceAll(text, "_", " "); }

std::string HtmlText(std::string_view text) {
  std::string out;
  // Each "_" grows to six characters and each quote to two, so the reserve is only a lower bound.
  // For example, a"b_c becomes a""b&nbsp;c.
  out.reserve(text.size());
  for (char c : text) {
    if (c == '_') {
      out += "&nbsp;";
    } else if (c == '"') {
      out += "\"\"";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace dodozed
