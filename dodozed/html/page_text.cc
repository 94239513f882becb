/*
 * Entity escaping appends the unchanged runs in one piece each. NumText writes a number right to
 * left into a buffer the caller owns. Drain and Flush hand the held text to the stream writer and
 * keep its first failure.
 */
#include "dodozed/html/page_text.h"

#include <algorithm>

#include "common/text.h"

namespace talvo::html {

namespace {

// Appends `s` with the characters that `entity` names replaced; the runs between them go in
// one piece.
template <class Entity>
void AppendEscaped(std::string* out, std::string_view s, Entity entity) {
  size_t from = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char* e = entity(s[i]);
    if (!e) continue;
    // Writes the run before the escaped character: for "a<b", at i=1 "a" goes, then "&lt;", from
    // becomes 2, and the tail "b" goes after the loop.
    out->append(s.data() + from, i - from);
    out->append(e);
    from = i + 1;
  }
  out->append(s.data() + from, s.size() - from);
}

const char* HtmlEntity(char c) {
  switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    default: return nullptr;
  }
}

}  // namespace

void AppendEscapedHtml(std::string* out, std::string_view s) { AppendEscaped(out, s, HtmlEntity); }

void AppendEscapedAttr(std::string* out, std::string_view s) {
  // The double quote is escaped as well; every other character is left to HtmlEntity.
  AppendEscaped(out, s, [](char c) { return c == '"' ? "&quot;" : HtmlEntity(c); });
}

PageText& PageText::Url(std::string_view s, bool keep_folders) {
  AppendUrlEncoded(&text_, s, keep_folders);
  return *this;
}

std::string_view PageText::NumText(int64_t v, int width, char (&buf)[kNumSize]) {
  char* const end = buf + kNumSize;
  char* p = end;
  // Negating in unsigned form avoids overflow at the lowest value: -(INT64_MIN+1) is INT64_MAX,
  // and adding 1 gives 2^63.
  uint64_t mag = v < 0 ? static_cast<uint64_t>(-(v + 1)) + 1 : static_cast<uint64_t>(v);
  do {
    *--p = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  if (v < 0) *--p = '-';
  // Blanks fill up to the width: -42 with width 6 gives "   -42". The cap of 20 keeps the start
  // inside the 24-byte buffer.
  const char* const widest = end - std::min(width, 20);
  while (p > widest) *--p = ' ';
  return std::string_view(p, static_cast<size_t>(end - p));
}

PageText& PageText::PutLines(const Lines& lines) {
  for (const std::string& l : lines) Line(l);
  return *this;
}

void PageText::Drain() {
  // After a failure the writer takes nothing more; the page is made to its end all the same.
  if (status_.ok()) status_ = out_->Write(text_);
  // Counts the bytes even after a failure, so streamed() reflects the whole page.
  streamed_ += text_.size();
  text_.clear();
}

Status PageText::Flush() {
  if (out_) {
    if (!text_.empty()) Drain();
    // Clearing out_ stops End from draining any further.
    out_ = nullptr;
  }
  return status_;
}

void PageText::AppendTo(Lines* lines) const {
  size_t start = 0;
  for (size_t end : ends_) {
    // Each stored end lies past the CR LF, so subtracting 2 drops it.
    lines->emplace_back(text_, start, end - 2 - start);
    start = end;
  }
}

}  // namespace talvo::html
