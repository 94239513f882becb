/*
 * Checks a written model text in a single pass over its characters, tracking bracket depth,
 * skipping quoted strings and "|" text-block lines, and cutting the rest into tokens. When
 * references are checked, a key token ("id", "view", "*_ref" or "*_view") leaves a pending state
 * that the next token must satisfy with a number. Definitions go into sets as they are met, while
 * references are stored with their line and resolved only after the whole text is read. Every
 * error goes through fail, which prefixes the current line number.
 */
#include "clpetal/checker.h"

#include <climits>
#include <unordered_set>
#include <vector>

namespace talvo::clpetal {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Takes an optional minus and digits only, and returns false before r could overflow, so
// "16000000044444444444444" is refused rather than wrapped.
bool ToNumber(std::string_view s, long long* v) {
  if (s.empty()) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  long long r = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    if (r > (LLONG_MAX - 9) / 10) return false;  // longer than any number the writer makes
    r = r * 10 + (s[i] - '0');
  }
  *v = s[0] == '-' ? -r : r;
  return true;
}

// The whole check, or (without `references`) only the text's form.
bool Check(std::string_view text, std::string* error, CheckStats* stats, bool references) {
  CheckStats local;
  // Counts go to the caller's stats or to a local that is dropped, so a null stats is allowed.
  CheckStats& st = stats ? *stats : local;
  size_t line = 1;
  auto fail = [&](const std::string& what) {
    *error = "line " + std::to_string(line) + ": " + what;
    return false;
  };
  struct Pending {
    enum { kNone, kId, kRef, kView, kViewRef } kind = kNone;
    std::string key;
  } pending;
  std::unordered_set<long long> ids, views;
  struct Use {
    long long value;
    size_t line;
    std::string key;
  };
  std::vector<Use> refs, view_refs;
  long long last_view = 0;
  int depth = 0;
  int models = 0;  // top-level lists: a whole file is exactly one

  // A value token: numbers behind a pending key are definitions or references.
  auto value = [&](std::string_view token, bool is_atom) -> bool {
    // A token that follows no key is not checked; a quoted string behind a key comes with is_atom
    // false and fails.
    if (pending.kind == Pending::kNone) return true;
    long long v;
    if (!is_atom || !ToNumber(token, &v)) return fail("\"" + pending.key + "\" without a number");
    switch (pending.kind) {
      case Pending::kId:
        if (!ids.insert(v).second) return fail("identifier " + std::to_string(v) + " defined twice");
        ++st.ids;
        break;
      case Pending::kRef:
        refs.push_back({v, line, pending.key});
        ++st.references;
        break;
      case Pending::kView:
        // View numbers must strictly rise, and last_view starts at 0, so "view 3" then "view 2"
        // fails, as would a first "view 0".
        if (v <= last_view) return fail("view number " + std::to_string(v) + " out of order");
        last_view = v;
        views.insert(v);
        ++st.views;
        break;
      case Pending::kViewRef:
        view_refs.push_back({v, line, pending.key});
        ++st.references;
        break;
      default: break;
    }
    pending.kind = Pending::kNone;
    return true;
  };

  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      // A text block line: "|" right behind the line break, to the end of the line.
      if (i < text.size() && text[i] == '|') {
        if (pending.kind != Pending::kNone) return fail("\"" + pending.key + "\" followed by text");
        while (i < text.size() && text[i] != '\n') ++i;
      }
      continue;
    }
    if (IsSpace(c)) {
      ++i;
      continue;
    }
    if (c == '(') {
      if (pending.kind != Pending::kNone) return fail("\"" + pending.key + "\" followed by a list");
      // Only the first top-level list is allowed, so "(a) (b)" fails here.
      if (depth == 0 && ++models > 1) return fail("more text after the end of the model");
      ++depth;
      ++i;
      // Counts each list that opens with the six letters "object".
      if (i + 6 <= text.size() && text.substr(i, 6) == "object") ++st.objects;
      continue;
    }
    if (c == ')') {
      if (pending.kind != Pending::kNone) return fail("\"" + pending.key + "\" without a value");
      if (--depth < 0) return fail("unbalanced \")\"");
      ++i;
      continue;
    }
    if (c == ',') {
      ++i;
      continue;
    }
    if (depth == 0) return fail("text outside the model");
    if (c == '"') {
      // A string stands on its own, between blanks or brackets: text right against either of
      // its quotes means that a quote inside it went unescaped.
      if (i > 0 && !IsSpace(text[i - 1]) && text[i - 1] != '(')
        return fail("a quoted string right behind other text");
      size_t start_line = line;
      ++i;
      while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        if (text[i] == '\n') ++line;
        ++i;
      }
      if (i >= text.size()) {
        line = start_line;
        return fail("string not closed");
      }
      ++i;
      if (i < text.size() && !IsSpace(text[i]) && text[i] != ')')
        return fail("a quoted string that does not end at its closing quote");
      if (!value("", false)) return false;
      continue;
    }
    size_t start = i;
    while (i < text.size() && !IsSpace(text[i]) && text[i] != '(' && text[i] != ')' &&
           text[i] != '"' && text[i] != ',')
      ++i;
    std::string_view token = text.substr(start, i - start);
    if (pending.kind != Pending::kNone) {
      if (!value(token, true)) return false;
      continue;
    }
    // Without references no token becomes a key, so pending stays kNone throughout.
    if (!references) continue;
    // Any other token is kept as the key too, but its kind stays kNone and it asks for nothing.
    pending.key = std::string(token);
    if (token == "id") {
      pending.kind = Pending::kId;
    } else if (token == "view") {
      pending.kind = Pending::kView;
    } else if (EndsWith(token, "_ref")) {
      pending.kind = Pending::kRef;
    } else if (EndsWith(token, "_view")) {
      pending.kind = Pending::kViewRef;
    }
  }
  if (pending.kind != Pending::kNone) return fail("\"" + pending.key + "\" at the end");
  if (depth != 0) return fail(std::to_string(depth) + " list(s) not closed");
  if (models == 0) return fail("no model in the file");
  // Because references are resolved only after the whole text, a reference before its definition
  // passes; the first unresolved one reports its own line.
  for (const Use& r : refs) {
    if (ids.count(r.value) == 0) {
      line = r.line;
      return fail(r.key + " " + std::to_string(r.value) + " names no defined identifier");
    }
  }
  for (const Use& r : view_refs) {
    // A view reference of 0 means none and needs no view.
    if (r.value != 0 && views.count(r.value) == 0) {
      line = r.line;
      return fail(r.key + " " + std::to_string(r.value) + " names no view");
    }
  }
  return true;
}

}  // namespace

bool CheckModelFile(std::string_view text, std::string* error, CheckStats* stats) {
  return Check(text, error, stats, true);
}

bool CheckModelSyntax(std::string_view text, std::string* error) {
  return Check(text, error, nullptr, false);
}

}  // namespace talvo::clpetal
