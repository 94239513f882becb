// Why threads here: writing behind and making the diagram part beside the rest took the benchmark's 126 MB model file from 0.26-0.29 s to 0.20-0.23 s.
//
// The output of the class model file writer: where the text goes (a string, or a file in text
// mode through a buffer whose full blocks a thread of their own writes while the next is
// filled), the template's texts in the output's form, and the pipe through which the diagram
// entries of a large file, made on a thread of their own, reach the writer of the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "clpetal/template.h"
#include "common/filesystem.h"
#include "common/large_memory.h"
#include "common/status.h"

namespace talvo::clpetal {

class DiagramPipe;
class WriteBehind;

/// Where the text goes: into a string as it is, or into a file in text mode (every LF as
/// CR LF), both through one buffer, so that a file's whole text is never held; or, for the
/// diagram part of a file made in two parts, into a pipe in the form of the file.
class Output {
 public:
  /// Into `file`, in text mode; without a file, into a string (see Take).
  explicit Output(FileWriter* file);
  /// Into `pipe`, entry by entry, in a file's form when `crlf`.
  Output(DiagramPipe* pipe, bool crlf);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  /// Text that may hold line breaks.
  void Append(std::string_view s) {
    if (!crlf_) return Raw(s);
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (lf == nullptr) return Raw(p, static_cast<size_t>(end - p));
      Raw(p, static_cast<size_t>(lf - p));
      Raw("\r\n", 2);
      p = lf + 1;
    }
  }
  /// Text without line breaks, or already in the output's form.
  void Raw(std::string_view s) { Raw(s.data(), s.size()); }
  [[gnu::always_inline]] void Raw(const char* p, size_t n) {
    if (n == 0) return;  // an empty view may have no bytes at all
    if (n <= kChunk - used_) {
      Copy(buffer_.get() + used_, p, n);
      used_ += n;
      return;
    }
    RawLong(p, n);
  }
  /// LF and "|", then the text with "|" behind every LF.
  void AppendMultiLine(std::string_view text) {
    Append("\n|");
    for (size_t lf; (lf = text.find('\n')) != std::string_view::npos;) {
      Append(text.substr(0, lf + 1));
      Raw("|", 1);
      text.remove_prefix(lf + 1);
    }
    Append(text);
  }
  /// The text with a backslash before every double quote and backslash (and its line breaks
  /// in the output's form). Most texts hold none of these: they are copied as they are.
  void AppendEscaped(std::string_view text) {
    if (Plain(text.data(), text.size())) return Raw(text.data(), text.size());
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* run = p;  // the start of the bytes not yet copied
    for (; p != end; ++p) {
      const char c = *p;
      if (c == '"' || c == '\\') {
        Raw(run, static_cast<size_t>(p - run));
        Raw("\\", 1);
        run = p;
      } else if (c == '\n' && crlf_) {
        Raw(run, static_cast<size_t>(p - run));
        Raw("\r", 1);
        run = p;
      }
    }
    Raw(run, static_cast<size_t>(end - run));
  }
  /// A number in decimal, made in place.
  void AppendNumber(int64_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (kChunk - used_ < kNumberRoom) Flush();
    char* at = buffer_.get() + used_;
    uint64_t u = static_cast<uint64_t>(v);
    if (v < 0) {
      *at++ = '-';
      u = 0 - u;
    }
    // The digits from the back of a scratch block, two at a time; the block is copied whole.
    char digits[2 * kNumberRoom];
    char* const end = digits + kNumberRoom;
    char* p = end;
    while (u >= 100) {
      const uint64_t pair = u % 100;
      u /= 100;
      p -= 2;
      std::memcpy(p, kPairs + 2 * pair, 2);
    }
    if (u >= 10) {
      p -= 2;
      std::memcpy(p, kPairs + 2 * u, 2);
    } else {
      *--p = static_cast<char>('0' + u);
    }
    std::memcpy(at, p, kNumberRoom - 1);
    used_ = static_cast<size_t>(at - buffer_.get()) + static_cast<size_t>(end - p);
  }
  /// Whether line breaks go out as CR LF.
  bool crlf() const { return crlf_; }
  /// Into a pipe: the end of an entry. What is made goes into the pipe in blocks of some
  /// hundred KB.
  void EndEntry();
  /// Into a pipe: the end of the last entry.
  void EndPipe();
  /// The text, when it went into a string.
  std::string Take() {
    Flush();
    return std::move(text_);
  }
  /// The file's status once everything is written (the file stays open).
  Status Finish();

 private:
  static constexpr size_t kChunk = size_t{1} << 20;
  static constexpr size_t kPipeBlock = size_t{256} << 10;
  static constexpr size_t kNumberRoom = 24;

  // Whether the n bytes at p hold no double quote, backslash or LF: a machine word at a time
  // (the last word overlapping the one before), short texts in two halves that overlap.
  [[gnu::always_inline]] static bool Plain(const char* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    auto special = [](uint64_t w) {
      auto zero = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
      return (zero(w ^ (kOnes * '"')) | zero(w ^ (kOnes * '\\')) | zero(w ^ (kOnes * '\n'))) != 0;
    };
    uint64_t w;
    if (n >= 8) {
      for (size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (special(w)) return false;
      }
      std::memcpy(&w, p + n - 8, 8);
      return !special(w);
    }
    if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, p, 4);
      std::memcpy(&b, p + n - 4, 4);
      return !special(uint64_t{a} | uint64_t{b} << 32);
    }
    for (size_t i = 0; i < n; ++i)
      if (p[i] == '"' || p[i] == '\\' || p[i] == '\n') return false;
    return true;
  }
  // Most pieces are short: those are copied here, as two pieces of a machine word or so that
  // overlap, without a call.
  [[gnu::always_inline]] static void Copy(char* to, const char* from, size_t n) {
    if (n > 16) return static_cast<void>(std::memcpy(to, from, n));
    if (n >= 8) {
      uint64_t a, b;
      std::memcpy(&a, from, 8);
      std::memcpy(&b, from + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, from, 4);
      std::memcpy(&b, from + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else {
      for (size_t i = 0; i < n; ++i) to[i] = from[i];
    }
  }
  [[gnu::noinline]] void RawLong(const char* p, size_t n);
  void Flush();
  void FlushText();

  // A buffer in large pages: the file's bytes all pass through two of them.
  struct FreeChunk {
    void operator()(char* p) const { LargePageResource()->deallocate(p, kChunk, 1); }
  };
  using Chunk = std::unique_ptr<char[], FreeChunk>;
  static Chunk NewChunk();

  FileWriter* file_;
  DiagramPipe* pipe_ = nullptr;
  const bool crlf_;
  std::vector<uint64_t> ends_;  // into a pipe: where the entries made since the last block end
  uint64_t piped_ = 0;          // into a pipe: the bytes handed to it
  std::string text_;
  Chunk buffer_, spare_;
  size_t used_ = 0;
  std::unique_ptr<WriteBehind> behind_;  // declared last: ends its writing before the buffers go
};

/// The diagram entries of a file made in two parts: made on a thread of their own and taken in
/// their order by the writer of the rest (see MakeInTwoParts).
class DiagramPipe {
 public:
  DiagramPipe();
  ~DiagramPipe();
  DiagramPipe(const DiagramPipe&) = delete;
  DiagramPipe& operator=(const DiagramPipe&) = delete;

  /// The writer of the rest: copies the next entry into `out`; false when the diagram part
  /// ended before it.
  bool Take(Output* out);

 private:
  friend class Output;
  friend bool MakeInTwoParts(DiagramPipe& pipe, Output& diagrams_out,
                             const std::function<void()>& make_diagrams,
                             const std::function<void()>& make_rest);
  class Ring;
  std::unique_ptr<Ring> ring_;
};

/// Makes a file in two parts at once: `make_diagrams` on a thread of its own writes the diagram
/// entries into `diagrams_out` (an output into `pipe`, each entry ended with EndEntry), while
/// `make_rest` writes the rest here and takes each diagram entry from `pipe` where it belongs.
/// The first failure (exception) of either part ends both and is thrown here once both have
/// ended. False, with nothing made, when no thread can be had.
bool MakeInTwoParts(DiagramPipe& pipe, Output& diagrams_out,
                    const std::function<void()>& make_diagrams,
                    const std::function<void()>& make_rest);

/// The template's texts in the output's form: with CR LF line ends for a file, made once per
/// run instead of at every entry.
class Fragments {
 public:
  Fragments(const Template& t, bool crlf);
  Fragments(const Fragments&) = delete;
  Fragments& operator=(const Fragments&) = delete;

  std::string_view prologue, separator, epilogue;
  std::vector<std::string_view> sections[kSectionCount];

 private:
  static size_t Lfs(std::string_view s);
  std::string_view Add(std::string_view s);
  std::string text_;
};

}  // namespace talvo::clpetal
