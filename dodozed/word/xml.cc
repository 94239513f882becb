/*
 * Converts code page 1252 text to escaped UTF-8 for XML output, and implements XmlScanner, which
 * reads a text tag by tag. Next finds the next "<", KindOf classifies the construct, and
 * ConstructEnd finds its end; comments, CDATA sections and processing instructions are skipped,
 * and ReadTag parses the tag itself. While more text may still arrive, an unfinished construct's
 * start, scan position and open quote stay in the pending_ fields, so later calls resume instead
 * of rescanning. For namespaces, ns_ keeps a stack of URIs per prefix, declared_ logs every
 * binding in order, and scopes_ holds the size of declared_ at each element start; CloseScope uses
 * these to undo exactly one element's bindings. Any fault goes through Fail, after which every
 * Next returns false.
 */
#include "dodozed/word/xml.h"

#include <algorithm>
#include <cstdint>

namespace talvo::word {

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252.
const uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Encodes a code point in 1 to 4 bytes, chosen by its size; for example 0xE9 is below 0x800 and
// gives 0xC3 0xA9.
void PutUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The four whitespace characters XML allows between the parts of a tag.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Any byte except whitespace, the tag delimiters, quotes and NUL counts as part of a name. Names
// are not checked further.
bool IsNameChar(char c) {
  return !IsSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'' && c != '\0';
}

// Splits at the first colon; a name without one has an empty prefix.
void SplitName(const std::string& q, std::string* prefix, std::string* local) {
  size_t colon = q.find(':');
  if (colon == std::string::npos) {
    prefix->clear();
    *local = q;
  } else {
    *prefix = q.substr(0, colon);
    *local = q.substr(colon + 1);
  }
}

// The character of one of XML's five named entities.
bool NamedEntity(std::string_view ref, char* ch) {
  static const std::pair<std::string_view, char> kNamed[] = {
      {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [entity, c] : kNamed) {
    if (ref == entity) {
      *ch = c;
      return true;
    }
  }
  return false;
}

// Replaces the references of an attribute value; false for an unknown or broken one.
bool Unescape(std::string_view in, std::string* out) {
  // Starts from an empty output.
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    // A raw "<" is not allowed inside an attribute value.
    if (in[i] == '<') return false;
    if (in[i] != '&') {
      out->push_back(in[i]);
      continue;
    }
    size_t semi = in.find(';', i);
    // The reference must close within 12 bytes of its "&", so "&#x10FFFF;", 9 bytes apart, is
    // accepted and a stray "&" with no ";" nearby is rejected.
    if (semi == std::string_view::npos || semi - i > 12) return false;
    std::string_view ref = in.substr(i + 1, semi - i - 1);
    char named = 0;
    if (NamedEntity(ref, &named)) {
      out->push_back(named);
    } else if (ref.size() > 1 && ref[0] == '#') {
      // Only a lower-case "x" marks hex: in "&#X41;" the "X" is read as a decimal digit, fails,
      // and the reference is rejected.
      bool hex = ref[1] == 'x';
      std::string_view digits = ref.substr(hex ? 2 : 1);
      if (digits.empty()) return false;
      uint32_t cp = 0;
      for (char c : digits) {
        int d = c >= '0' && c <= '9'          ? c - '0'
                : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : -1;
        if (d < 0) return false;
        cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        // Checked after each digit, so the value stays bounded however many digits follow;
        // "&#1114112;" is rejected here.
        if (cp > 0x10FFFF) return false;
      }
      PutUtf8(out, cp);
    } else {
      return false;
    }
    // Skips the reference; the loop's ++i then moves past the ";".
    i = semi;
  }
  return true;
}

}  // namespace

std::string AnsiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char ch : ansi) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Only bytes 0x80 to 0x9F need the table; every other byte keeps its value as the code point.
    if (c >= 0x80 && c < 0xA0) {
      uint16_t cp = kCp1252High[c - 0x80];
      // A table entry below 0xA0 marks a byte the code page leaves undefined, and that byte is
      // dropped.
      if (cp < 0xA0) continue;  // undefined in the code page
      PutUtf8(&out, cp);
    } else {
      PutUtf8(&out, c);
    }
  }
  return out;
}

// The single quote is not escaped, which is why attribute values must use double quotes. Bytes
// 0x80 and above pass through unchanged, keeping UTF-8 sequences whole; the cast matters where
// char is signed.
std::string XmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\t':
      case '\n':
      case '\r': out.push_back(c); break;
      default:
        // Any other control character below 0x20 is dropped.
        if (static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
    }
  }
  return out;
}

std::string XmlText(std::string_view ansi) { return XmlEscape(AnsiToUtf8(ansi)); }

// Vertical tab and form feed also become blanks here rather than being dropped by XmlEscape; for
// example "a\vb" gives "a b", not "ab".
std::string XmlLine(std::string_view ansi) {
  std::string line(ansi);
  for (char& c : line) {
    if (c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') c = ' ';
  }
  return XmlText(line);
}

// Matches on namespace URI and local name only, so any prefix bound to the same URI finds the
// attribute; the first match is returned.
const std::string* XmlTag::Attr(std::string_view want_uri, std::string_view want_local) const {
  for (const XmlAttr& a : attrs) {
    if (a.local == want_local && a.uri == want_uri) return &a.value;
  }
  return nullptr;
}

std::string XmlScanner::Lookup(std::string_view prefix) const {
  // The "xml" prefix is always bound and is never stored in ns_.
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  auto it = ns_.find(std::string(prefix));
  // An unbound prefix gives "", the same result as no default namespace.
  if (it == ns_.end() || it->second.empty()) return std::string();
  return it->second.back();
}

// The new URI hides earlier ones for the same prefix until CloseScope removes it.
void XmlScanner::Bind(const std::string& prefix, const std::string& uri) {
  ns_[prefix].push_back(uri);
  declared_.push_back(prefix);
}

void XmlScanner::CloseScope() {
  // Bindings are undone newest first, down to the size recorded when the element opened. Because
  // bindings nest, declared_.back() is always the top of its own prefix's stack.
  for (size_t n = scopes_.back(); declared_.size() > n;) {
    // A prefix no longer declared anywhere leaves no entry behind: a text that declares a new
    // one on each of many elements keeps only those in scope.
    auto it = ns_.find(declared_.back());
    it->second.pop_back();
    if (it->second.empty()) ns_.erase(it);
    declared_.pop_back();
  }
  scopes_.pop_back();
}

// Moving at_ to the end and setting error_ makes every later Next return false at once.
bool XmlScanner::Fail(const std::string& why) {
  error_ = Status::Error(why);
  at_ = text_.size();
  return false;
}

// Progress is reset only for a new construct. A retry at the same "<" keeps the scan position and
// quote state from the last call.
bool XmlScanner::Wait(size_t lt) {
  if (pending_lt_ != lt) {
    pending_lt_ = lt;
    pending_scan_ = lt + 1;
    pending_quote_ = 0;
  }
  waiting_ = true;
  return false;
}

namespace {

enum ConstructKind { kTagConstruct, kComment, kCData, kInstruction, kDeclaration };

// What begins at `rest` (which starts with "<"); false when the text so far is too short to
// tell.
bool KindOf(std::string_view rest, bool complete, int* kind) {
  // A text that is still only the beginning of an opener cannot be classified yet while more may
  // arrive; "<!-" could still become "<!--".
  static const std::pair<std::string_view, int> kOpeners[] = {
      {"<!--", kComment}, {"<![CDATA[", kCData}, {"<?", kInstruction}};
  for (const auto& [opener, k] : kOpeners) {
    if (rest.substr(0, opener.size()) == opener) {
      *kind = k;
      return true;
    }
    if (!complete && rest.size() < opener.size() && opener.substr(0, rest.size()) == rest) return false;
  }
  // A lone "<" at the end of unfinished text could still become any construct.
  if (rest.size() < 2 && !complete) return false;
  *kind = rest.substr(0, 2) == "<!" ? kDeclaration : kTagConstruct;
  return true;
}

}  // namespace

size_t XmlScanner::ConstructEnd(size_t lt, int kind) {
  // The same resume rule as in Wait.
  if (pending_lt_ != lt) {
    pending_lt_ = lt;
    pending_scan_ = lt + 1;
    pending_quote_ = 0;
  }
  std::string_view closer = kind == kComment ? "-->" : kind == kCData ? "]]>" : "?>";
  if (kind == kComment || kind == kCData || kind == kInstruction) {
    // The search starts after the opener, so the opener's own characters never count as the
    // closer; "<!-->" is therefore not a closed comment.
    size_t from = std::max(pending_scan_, lt + (kind == kComment ? 4 : kind == kCData ? 9 : 2));
    size_t close = text_.find(closer, from);
    if (close != std::string_view::npos) return close + closer.size();
    // The closer may begin in the last bytes that have arrived.
    pending_scan_ = std::max(from, text_.size() >= closer.size() ? text_.size() - closer.size() + 1 : 0);
    return std::string_view::npos;
  }
  // A tag ends at the first ">" outside a quoted value.
  size_t p = pending_scan_;
  char quote = pending_quote_;
  // The quote state carries over between calls, so a ">" inside a value that arrived earlier is
  // not taken as the tag's end.
  for (; p < text_.size(); ++p) {
    char c = text_[p];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return p + 1;
    } else if (c == '<') {
      return p;  // a tag that runs into the next one: ReadTag tells what is wrong
    }
  }
  // Saved so the next call scans only bytes that have arrived since.
  pending_scan_ = p;
  pending_quote_ = quote;
  return std::string_view::npos;
}

bool XmlScanner::Next(XmlTag* tag) {
  // Reset on each call; set again only if this call stops for more text.
  waiting_ = false;
  if (!error_.ok()) return false;
  for (;;) {
    // An unfinished construct is resumed before the text is searched again.
    size_t lt = pending_lt_ != std::string::npos ? pending_lt_ : text_.find('<', at_);
    if (lt == std::string_view::npos) {
      // Text after the last tag is skipped.
      at_ = text_.size();
      if (!complete_) {
        waiting_ = true;
        return false;
      }
      // The text is complete but an element is still open.
      if (!open_.empty()) return Fail("the text ends inside <" + open_.back() + ">");
      if (!seen_root_) return Fail("no element");
      return false;
    }
    int kind = kTagConstruct;
    // Too little text to classify the construct yet.
    if (!KindOf(text_.substr(lt), complete_, &kind)) return Wait(lt);
    if (kind == kDeclaration) return Fail("document type declarations are not allowed");
    size_t end = ConstructEnd(lt, kind);
    if (end == std::string_view::npos) {
      if (!complete_) return Wait(lt);
      switch (kind) {
        case kComment: return Fail("unclosed comment");
        case kCData: return Fail("unclosed CDATA section");
        case kInstruction: return Fail("unclosed processing instruction");
        default: return Fail("the text ends inside a tag");
      }
    }
    // The construct is whole, so the resume state is cleared.
    pending_lt_ = std::string::npos;
    at_ = end;
    // Comments, CDATA and instructions are skipped whole, so a "<" inside them is never taken for
    // a tag.
    if (kind != kTagConstruct) continue;
    return ReadTag(lt, end, tag);
  }
}

// Parses one tag between lt and end. It stops at the first fault through Fail; otherwise it fills
// tag and updates the open elements and namespace scopes.
bool XmlScanner::ReadTag(size_t lt, size_t end, XmlTag* tag) {
  // The tag alone: nothing past its end is read.
  std::string_view text = text_.substr(0, end);
  size_t p = lt + 1;
  // An end tag starts with "</".
  bool closing = p < text.size() && text[p] == '/';
  if (closing) ++p;
  size_t name_start = p;
  while (p < text.size() && IsNameChar(text[p])) ++p;
  // A "<" must be followed by at least one name character.
  if (p == name_start) return Fail("a tag without a name");
  std::string qname(text.substr(name_start, p - name_start));

  *tag = XmlTag();
  tag->begin = lt;
  SplitName(qname, &tag->prefix, &tag->local);
  if (closing) {
    while (p < text.size() && IsSpace(text[p])) ++p;
    if (p >= text.size() || text[p] != '>') return Fail("a broken end tag");
    // The end tag must repeat the innermost start tag's qualified name exactly, prefix included.
    if (open_.empty() || open_.back() != qname) return Fail("</" + qname + "> does not close the open element");
    tag->kind = XmlTag::kEnd;
    tag->end = p + 1;
    // Looked up before CloseScope, so the end tag resolves with the bindings its start tag
    // declared.
    tag->uri = Lookup(tag->prefix);
    // The same depth its start tag had.
    tag->depth = static_cast<int>(open_.size()) - 1;
    open_.pop_back();
    CloseScope();
    return true;
  }

  // After the root element has closed, no further element may begin.
  if (open_.empty() && seen_root_) return Fail("more than one root element");
  // open_ holds the ancestors, so an element at 1024 levels of nesting is refused.
  if (open_.size() >= kMaxDepth) {
    too_deep_ = true;
    return Fail("elements nested more than " + std::to_string(kMaxDepth) + " levels deep");
  }
  // Attributes are gathered before any binding, so a declaration applies to the tag's own name and
  // to every attribute, wherever it stands in the tag.
  std::vector<std::pair<std::string, std::string>> raw;  // qualified name, value
  bool empty = false;
  for (;;) {
    while (p < text.size() && IsSpace(text[p])) ++p;
    if (p >= text.size()) return Fail("a broken tag");
    if (text[p] == '>') {
      ++p;
      break;
    }
    if (text[p] == '/') {
      if (p + 1 >= text.size() || text[p + 1] != '>') return Fail("a broken tag");
      empty = true;
      p += 2;
      break;
    }
    // Namespace declarations count toward this limit too.
    if (raw.size() >= kMaxAttributes)
      return Fail("an element with more than " + std::to_string(kMaxAttributes) + " attributes");
    size_t an = p;
    while (p < text.size() && IsNameChar(text[p])) ++p;
    if (p == an) return Fail("a broken attribute");
    std::string aname(text.substr(an, p - an));
    while (p < text.size() && IsSpace(text[p])) ++p;
    if (p >= text.size() || text[p] != '=') return Fail("an attribute without a value");
    ++p;
    while (p < text.size() && IsSpace(text[p])) ++p;
    if (p >= text.size() || (text[p] != '"' && text[p] != '\'')) return Fail("an unquoted attribute");
    char q = text[p++];
    // Only the same quote ends the value, so the other kind of quote may appear inside it.
    size_t close = text.find(q, p);
    if (close == std::string_view::npos) return Fail("an unclosed attribute value");
    std::string value;
    if (!Unescape(text.substr(p, close - p), &value)) return Fail("a broken reference in an attribute");
    raw.emplace_back(std::move(aname), std::move(value));
    p = close + 1;
  }
  // The parse must stop exactly at the end ConstructEnd found.
  if (p != end) return Fail("a broken tag");

  size_t declarations = 0;
  // Counted before any binding, so a tag that would exceed the limit adds nothing.
  for (const auto& [name, value] : raw) declarations += name == "xmlns" || name.compare(0, 6, "xmlns:") == 0;
  if (declared_.size() + declarations > kMaxDeclarations)
    return Fail("more than " + std::to_string(kMaxDeclarations) + " namespace declarations in scope");
  scopes_.push_back(declared_.size());
  for (const auto& [name, value] : raw) {
    if (name == "xmlns")
      Bind("", value);
    else if (name.compare(0, 6, "xmlns:") == 0)
      Bind(name.substr(6), value);
  }
  for (auto& [name, value] : raw) {
    if (name == "xmlns" || name.compare(0, 6, "xmlns:") == 0) continue;
    XmlAttr a;
    SplitName(name, &a.prefix, &a.local);
    // An attribute without a prefix has no namespace, unlike the element name at 705, which takes
    // the default namespace.
    if (!a.prefix.empty()) a.uri = Lookup(a.prefix);
    a.value = std::move(value);
    tag->attrs.push_back(std::move(a));
  }
  tag->uri = Lookup(tag->prefix);
  // The depth is the number of open ancestors, so the root gets 0.
  tag->depth = static_cast<int>(open_.size());
  tag->end = p;
  seen_root_ = true;
  if (empty) {
    tag->kind = XmlTag::kEmpty;
    // An empty element drops its bindings at once and is never put on open_.
    CloseScope();
  } else {
    tag->kind = XmlTag::kStart;
    open_.push_back(std::move(qname));
  }
  return true;
}

}  // namespace talvo::word
