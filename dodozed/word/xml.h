// The little XML the .docx writer needs: the model's ANSI texts as UTF-8, escaping, and a
// scanner over the tags of an existing part (namespaces resolved, well-formedness of the tag
// structure checked, text between tags skipped). The scanner takes its text whole or as it
// arrives, and its work grows with the text alone: a prefix is looked up in constant time
// whatever is declared around it, elements nest at most kMaxDepth deep with at most
// kMaxAttributes attributes each, and what it keeps is the declarations in scope only, at
// most kMaxDeclarations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/status.h"

namespace talvo::word {

/// A text in the Windows code page 1252 as UTF-8. The five bytes the code page leaves
/// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) have no character and are left out.
std::string AnsiToUtf8(std::string_view ansi);

/// An ANSI text as XML text (UTF-8, escaped).
std::string XmlText(std::string_view ansi);
/// The same on one line: tabs and line ends become blanks (an attribute value, a title).
std::string XmlLine(std::string_view ansi);

/// The text escaped for element content and for attribute values in double quotes. Control
/// characters that XML cannot hold (all below 0x20 but tab, line feed and carriage return) are
/// left out.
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
  /// Elements nest at most this deep (the root and what lies in it count).
  static constexpr size_t kMaxDepth = 1024;
  /// An element has at most this many attributes, namespace declarations included.
  static constexpr size_t kMaxAttributes = 1024;
  /// At most this many namespace declarations are in scope at once.
  static constexpr size_t kMaxDeclarations = 16384;

  /// Over the whole text.
  explicit XmlScanner(std::string_view text) : text_(text) {}
  /// Over a text that arrives in pieces: nothing yet; More() hands over what has arrived.
  XmlScanner() : complete_(false) {}

  /// All of the text that has arrived so far (its earlier part as it was before), and whether
  /// that is the whole text.
  void More(std::string_view text, bool complete) {
    text_ = text;
    complete_ = complete;
  }

  /// The next start, end or empty-element tag; false at the end of the text, on an error, or
  /// when the text so far ends before the next tag is whole (waiting()).
  bool Next(XmlTag* tag);
  /// Next stopped for more text.
  bool waiting() const { return waiting_; }
  /// Set when Next stopped for a fault of the text (also for a text that ends inside an
  /// element): the reason, as a phrase.
  const Status& error() const { return error_; }
  /// The fault was elements nested deeper than kMaxDepth.
  bool too_deep() const { return too_deep_; }
  /// The namespace a prefix has in the current scope ("" for the default namespace).
  std::string Lookup(std::string_view prefix) const;

 private:
  bool Fail(const std::string& why);
  bool Wait(size_t lt);
  // The end of the construct at `lt` ("-->", "]]>", "?>" or the tag's ">" outside quotes):
  // the offset after it, or npos when the text so far ends before it.
  size_t ConstructEnd(size_t lt, int kind);
  bool ReadTag(size_t lt, size_t end, XmlTag* tag);
  void Bind(const std::string& prefix, const std::string& uri);
  void CloseScope();

  std::string_view text_;
  bool complete_ = true;
  size_t at_ = 0;
  Status error_;
  bool waiting_ = false;
  bool too_deep_ = false;
  // Where the search for the end of an unfinished construct goes on.
  size_t pending_lt_ = std::string::npos;
  size_t pending_scan_ = 0;
  char pending_quote_ = 0;

  std::unordered_map<std::string, std::vector<std::string>> ns_;  // prefix -> uris, innermost last
  std::vector<std::string> declared_;                             // prefixes in declaration order
  std::vector<size_t> scopes_;                                    // declared_ size per open element
  std::vector<std::string> open_;                                 // qualified names of open elements
  bool seen_root_ = false;
};

}  // namespace talvo::word
