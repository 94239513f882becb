// Text formatting with the rules the TALVO modules have always used: "%s", "%d", "%6d",
// "%6.6d", "%8d", "%x", "%f" (two decimals by default and always a point), "%%" and
// positional items such as "%0:s" and "%1:6d".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talvo {

/// Thrown for a format item that does not match its argument or lies past the arguments.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One argument of Format: an integer, a real number or a text.
class FmtArg {
 public:
  enum class Kind { Int, Real, Text };
  FmtArg(int v) : kind_(Kind::Int), i_(v) {}
  FmtArg(unsigned v) : kind_(Kind::Int), i_(v) {}
  FmtArg(long v) : kind_(Kind::Int), i_(v) {}
  FmtArg(unsigned long v) : kind_(Kind::Int), i_(static_cast<int64_t>(v)) {}
  FmtArg(long long v) : kind_(Kind::Int), i_(v) {}
  FmtArg(unsigned long long v) : kind_(Kind::Int), i_(static_cast<int64_t>(v)) {}
  FmtArg(double v) : kind_(Kind::Real), r_(v) {}
  FmtArg(const char* s) : kind_(Kind::Text), s_(s ? s : "") {}
  FmtArg(std::string_view s) : kind_(Kind::Text), s_(s) {}
  FmtArg(const std::string& s) : kind_(Kind::Text), s_(s) {}

  Kind kind() const { return kind_; }
  int64_t as_int() const { return i_; }
  double as_real() const { return r_; }
  std::string_view as_text() const { return s_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  double r_ = 0;
  std::string_view s_;
};

/// Formats `fmt` with `args`. Item syntax: "%" [index ":"] ["-"] [width] ["." prec] type,
/// type one of d u x s f (any case). An item without index takes the argument after the
/// previous item's. Throws FormatError on a bad item or a missing or mismatched argument.
std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args);

template <class... Args>
std::string Fmt(std::string_view fmt, const Args&... args) {
  return Format(fmt, {FmtArg(args)...});
}

}  // namespace talvo
