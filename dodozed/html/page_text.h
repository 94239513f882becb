// The text of a page as the export makes it: lines put together piece by piece straight into
// one buffer, each line ended with CR LF, so a page of many thousand lines costs no list of
// strings, no formatting pass and no second copy for the line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/filesystem.h"
#include "common/status.h"

namespace talvo::html {

using Lines = std::vector<std::string>;

/// `<`, `>` and `&` as entities, appended to `out`.
void AppendEscapedHtml(std::string* out, std::string_view s);
/// The same and the double quote: a text inside an attribute value.
void AppendEscapedAttr(std::string* out, std::string_view s);

class PageText {
 public:
  /// With `keep_lines`, where each line ends is kept too, so the page can be handed out as a
  /// list of lines (`AppendTo`); a line may itself hold a CR LF and stays one line.
  explicit PageText(bool keep_lines = false) : keep_lines_(keep_lines) {}

  // Pieces of the current line.
  PageText& Put(std::string_view s) {
    text_.append(s.data(), s.size());
    return *this;
  }
  PageText& Html(std::string_view s) {
    AppendEscapedHtml(&text_, s);
    return *this;
  }
  PageText& Attr(std::string_view s) {
    AppendEscapedAttr(&text_, s);
    return *this;
  }
  /// URL-encoded as `UrlEncode` does it.
  PageText& Url(std::string_view s, bool keep_folders = false);
  /// A number in decimals ("%d"); with `width`, blanks before it up to that width ("%6d").
  PageText& Num(int64_t v, int width = 0) {
    char buf[kNumSize];
    return Put(NumText(v, width, buf));
  }
  static constexpr size_t kNumSize = 24;
  /// The text of `Num` in `buf` (a `width` above 20 counts as 20).
  static std::string_view NumText(int64_t v, int width, char (&buf)[kNumSize]);

  /// Ends the current line.
  PageText& End() {
    text_.append("\r\n", 2);
    if (keep_lines_) ends_.push_back(text_.size());
    if (out_ && text_.size() >= kStreamPiece) Drain();
    return *this;
  }
  PageText& Line(std::string_view s) { return Put(s).End(); }
  PageText& PutLines(const Lines& lines);

  size_t size() const { return text_.size(); }
  const std::string& text() const { return text_; }
  /// Empties the text and keeps the memory for the next page; ends any streaming.
  void Clear() {
    text_.clear();
    ends_.clear();
    out_ = nullptr;
    status_ = Status::Ok();
    streamed_ = 0;
  }
  /// Hands out the text and empties the page, as Clear does.
  std::string Take() {
    std::string text = std::move(text_);
    Clear();
    text_.reserve(text.size());  // the next page is about as large
    return text;
  }
  /// Appends the lines, without their CR LF, to `lines` (only with `keep_lines`).
  void AppendTo(Lines* lines) const;

  /// From here on whole lines go on to `out` in large pieces, and the text holds only what has
  /// not gone yet (not with `keep_lines`). Not owned.
  void StreamTo(FileWriter* out) { out_ = out; }
  /// Passes on what is held and ends the streaming; the first failure of all the pieces.
  Status Flush();
  /// Bytes passed on so far.
  uint64_t streamed() const { return streamed_; }

 private:
  static constexpr size_t kStreamPiece = size_t{1} << 20;
  void Drain();

  bool keep_lines_;
  FileWriter* out_ = nullptr;
  Status status_;
  uint64_t streamed_ = 0;
  std::string text_;
  std::vector<size_t> ends_;  // byte after each line's CR LF, with `keep_lines_`
};

}  // namespace talvo::html
