// The little XML the .docx writer needs: the model's ANSI texts as UTF-8, escaping, and a
// scanner over the tags of an existing part (namespaces resolved, well-formedness of the tag
// structure checked, text between tags skipped).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/status.h"

namespace talvo::word {

/// A text in the Windows code page 1252 as UTF-8 (bytes without a character map to the C1
/// control characters of the same number, as Windows maps them).
std::string AnsiToUtf8(std::string_view ansi);

/// The text escaped for element content and for attribute values in double quotes.
std::string XmlEscape(std::string_view utf8);

struct XmlAttr {
  std::string prefix;
  std::string local;
  std::string uri;    // of the prefix; empty for an attribute without prefix
  std::string value;  // with references replaced
};

struct XmlTag {
  enum Kind { kStart, kEnd, kEmpty };
  Kind kind = kStart;
  size_t begin = 0;  // offset of "<"
  size_t end = 0;    // offset after ">"
  std::string prefix;
  std::string local;
  std::string uri;
  int depth = 0;  // the root element has 0
  std::vector<XmlAttr> attrs;

  /// The attribute's value, or nullptr. `uri` empty: an attribute without prefix.
  const std::string* Attr(std::string_view uri, std::string_view local) const;
};

class XmlScanner {
 public:
  explicit XmlScanner(std::string_view text) : text_(text) {}
  /// The next start, end or empty-element tag; false at the end of the text or on an error.
  bool Next(XmlTag* tag);
  /// Set when Next stopped for a fault of the text (also for a text that ends inside an element).
  const Status& error() const { return error_; }
  /// The namespace a prefix has in the current scope ("" for the default namespace).
  std::string Lookup(std::string_view prefix) const;

 private:
  bool Fail(const std::string& why);
  std::string_view text_;
  size_t at_ = 0;
  Status error_;
  std::vector<std::pair<std::string, std::string>> bindings_;  // prefix, uri
  std::vector<size_t> scopes_;                                 // bindings_ size per open element
  std::vector<std::string> open_;                              // qualified names of open elements
  bool seen_root_ = false;
};

}  // namespace talvo::word
