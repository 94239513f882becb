#include "dodozed/word/xml.h"

#include <cstdint>

namespace talvo::word {

namespace {

// Code points of the bytes 0x80..0x9F in code page 1252.
const uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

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

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameChar(char c) {
  return !IsSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'' && c != '\0';
}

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
  out->clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '<') return false;
    if (in[i] != '&') {
      out->push_back(in[i]);
      continue;
    }
    size_t semi = in.find(';', i);
    if (semi == std::string_view::npos || semi - i > 12) return false;
    std::string_view ref = in.substr(i + 1, semi - i - 1);
    char named = 0;
    if (NamedEntity(ref, &named)) {
      out->push_back(named);
    } else if (ref.size() > 1 && ref[0] == '#') {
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
        if (cp > 0x10FFFF) return false;
      }
      PutUtf8(out, cp);
    } else {
      return false;
    }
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
    PutUtf8(&out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
  }
  return out;
}

std::string XmlEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

const std::string* XmlTag::Attr(std::string_view want_uri, std::string_view want_local) const {
  for (const XmlAttr& a : attrs) {
    if (a.local == want_local && a.uri == want_uri) return &a.value;
  }
  return nullptr;
}

std::string XmlScanner::Lookup(std::string_view prefix) const {
  if (prefix == "xml") return "http://www.w3.org/XML/1998/namespace";
  for (size_t i = bindings_.size(); i-- > 0;) {
    if (bindings_[i].first == prefix) return bindings_[i].second;
  }
  return std::string();
}

bool XmlScanner::Fail(const std::string& why) {
  error_ = Status::Error("The XML text is damaged (" + why + ").");
  at_ = text_.size();
  return false;
}

bool XmlScanner::Next(XmlTag* tag) {
  if (!error_.ok()) return false;
  for (;;) {
    size_t lt = text_.find('<', at_);
    if (lt == std::string_view::npos) {
      at_ = text_.size();
      if (!open_.empty()) return Fail("the text ends inside <" + open_.back() + ">");
      if (!seen_root_) return Fail("no element");
      return false;
    }
    std::string_view rest = text_.substr(lt);
    if (rest.substr(0, 4) == "<!--") {
      size_t close = text_.find("-->", lt + 4);
      if (close == std::string_view::npos) return Fail("unclosed comment");
      at_ = close + 3;
      continue;
    }
    if (rest.substr(0, 9) == "<![CDATA[") {
      size_t close = text_.find("]]>", lt + 9);
      if (close == std::string_view::npos) return Fail("unclosed CDATA section");
      at_ = close + 3;
      continue;
    }
    if (rest.substr(0, 2) == "<?") {
      size_t close = text_.find("?>", lt + 2);
      if (close == std::string_view::npos) return Fail("unclosed processing instruction");
      at_ = close + 2;
      continue;
    }
    if (rest.substr(0, 2) == "<!") return Fail("document type declarations are not allowed");

    size_t p = lt + 1;
    bool closing = p < text_.size() && text_[p] == '/';
    if (closing) ++p;
    size_t name_start = p;
    while (p < text_.size() && IsNameChar(text_[p])) ++p;
    if (p == name_start) return Fail("a tag without a name");
    std::string qname(text_.substr(name_start, p - name_start));

    *tag = XmlTag();
    tag->begin = lt;
    SplitName(qname, &tag->prefix, &tag->local);
    if (closing) {
      while (p < text_.size() && IsSpace(text_[p])) ++p;
      if (p >= text_.size() || text_[p] != '>') return Fail("a broken end tag");
      if (open_.empty() || open_.back() != qname) return Fail("</" + qname + "> does not close the open element");
      tag->kind = XmlTag::kEnd;
      tag->end = p + 1;
      tag->uri = Lookup(tag->prefix);
      tag->depth = static_cast<int>(open_.size()) - 1;
      open_.pop_back();
      bindings_.resize(scopes_.back());
      scopes_.pop_back();
      at_ = tag->end;
      return true;
    }

    if (open_.empty() && seen_root_) return Fail("more than one root element");
    std::vector<std::pair<std::string, std::string>> raw;  // qualified name, value
    bool empty = false;
    for (;;) {
      while (p < text_.size() && IsSpace(text_[p])) ++p;
      if (p >= text_.size()) return Fail("the text ends inside a tag");
      if (text_[p] == '>') {
        ++p;
        break;
      }
      if (text_[p] == '/') {
        if (p + 1 >= text_.size() || text_[p + 1] != '>') return Fail("a broken tag");
        empty = true;
        p += 2;
        break;
      }
      size_t an = p;
      while (p < text_.size() && IsNameChar(text_[p])) ++p;
      if (p == an) return Fail("a broken attribute");
      std::string aname(text_.substr(an, p - an));
      while (p < text_.size() && IsSpace(text_[p])) ++p;
      if (p >= text_.size() || text_[p] != '=') return Fail("an attribute without a value");
      ++p;
      while (p < text_.size() && IsSpace(text_[p])) ++p;
      if (p >= text_.size() || (text_[p] != '"' && text_[p] != '\'')) return Fail("an unquoted attribute");
      char q = text_[p++];
      size_t close = text_.find(q, p);
      if (close == std::string_view::npos) return Fail("an unclosed attribute value");
      std::string value;
      if (!Unescape(text_.substr(p, close - p), &value)) return Fail("a broken reference in an attribute");
      raw.emplace_back(std::move(aname), std::move(value));
      p = close + 1;
    }

    scopes_.push_back(bindings_.size());
    for (const auto& [name, value] : raw) {
      if (name == "xmlns")
        bindings_.emplace_back("", value);
      else if (name.compare(0, 6, "xmlns:") == 0)
        bindings_.emplace_back(name.substr(6), value);
    }
    for (auto& [name, value] : raw) {
      if (name == "xmlns" || name.compare(0, 6, "xmlns:") == 0) continue;
      XmlAttr a;
      SplitName(name, &a.prefix, &a.local);
      if (!a.prefix.empty()) a.uri = Lookup(a.prefix);
      a.value = std::move(value);
      tag->attrs.push_back(std::move(a));
    }
    tag->uri = Lookup(tag->prefix);
    tag->depth = static_cast<int>(open_.size());
    tag->end = p;
    seen_root_ = true;
    if (empty) {
      tag->kind = XmlTag::kEmpty;
      bindings_.resize(scopes_.back());
      scopes_.pop_back();
    } else {
      tag->kind = XmlTag::kStart;
      open_.push_back(std::move(qname));
    }
    at_ = p;
    return true;
  }
}

}  // namespace talvo::word
