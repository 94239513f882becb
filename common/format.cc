/*
 * Expands format strings for Format. The main loop copies plain text, turns "%%" into "%", and
 * parses each item into index, left flag, width and precision. It then takes the next argument,
 * converts it by type through IntText, HexText, RealText or as text, and pads the result through
 * Pad. The only state carried across items is the next argument's index, which an explicit index
 * resets. A malformed item, missing argument or mismatched kind throws FormatError through Fail.
 */
#include "common/format.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace talvo {
namespace {

[[noreturn]] void Fail(std::string_view fmt) {
  throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

void Pad(std::string* out, const std::string& body, int width, bool left) {
  // Width never cuts: "%6d" of 1234567 gives all seven digits, and a width of -1 means none.
  if (width > static_cast<int>(body.size())) {
    std::string fill(static_cast<size_t>(width) - body.size(), ' ');
    if (left) {
      out->append(body).append(fill);
    } else {
      out->append(fill).append(body);
    }
  } else {
    out->append(body);
  }
}

std::string IntText(int64_t v, int prec, bool is_unsigned) {
  std::string digits;
  bool neg = false;
  uint64_t mag;
  if (is_unsigned) {
    // Unsigned items take the low 32 bits, so -1 prints 4294967295.
    mag = static_cast<uint32_t>(v);  // as an unsigned 32-bit value
  } else if (v < 0) {
    neg = true;
    // Negating v + 1 first keeps INT64_MIN from overflowing; its magnitude still fits a uint64_t.
    mag = static_cast<uint64_t>(-(v + 1)) + 1;
  } else {
    mag = static_cast<uint64_t>(v);
  }
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + mag % 10));
    mag /= 10;
  } while (mag != 0);
  // Precision pads the digits alone, with the sign in front: -42 at precision 6 gives "-000042".
  if (prec > static_cast<int>(digits.size())) {
    digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
  }
  return neg ? "-" + digits : digits;
}

std::string HexText(int64_t v, int prec) {
  static const char kDigits[] = "0123456789ABCDEF";
  // Negative values print as 32-bit two's complement in uppercase, so -1 gives FFFFFFFF.
  uint64_t mag = v < 0 ? static_cast<uint64_t>(static_cast<uint32_t>(v)) : static_cast<uint64_t>(v);
  std::string digits;
  do {
    digits.insert(digits.begin(), kDigits[mag & 15]);
    mag >>= 4;
  } while (mag != 0);
  if (prec > static_cast<int>(digits.size())) {
    digits.insert(0, static_cast<size_t>(prec) - digits.size(), '0');
  }
  return digits;
}

std::string RealText(double v, int prec) {
  if (prec < 0) prec = 2;
  if (prec > 18) prec = 18;
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // Room for %f of the largest double, about 309 integer digits plus at most 18 decimals.
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", prec, v);
  std::string s = buf;
  for (char& c : s) {
    // A comma put there by the C locale's numeric setting is turned back into a point.
    if (c == ',') c = '.';  // the decimal separator is always a point
  }
  // Drops the sign when only zeros are left: -0.001 with two decimals gives "-0.00", kept as
  // "0.00".
  if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)) {
    s.erase(0, 1);  // no negative zero
  }
  return s;
}

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<FmtArg> args) {
  std::vector<const FmtArg*> argv;
  for (const FmtArg& a : args) argv.push_back(&a);
  std::string out;
  size_t next_arg = 0;
  size_t i = 0;
  const size_t n = fmt.size();
  while (i < n) {
    char c = fmt[i];
    if (c != '%') {
      out.push_back(c);
      ++i;
      continue;
    }
    ++i;
    // A lone "%" at the end is an error.
    if (i >= n) Fail(fmt);
    if (fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." prec] type
    auto read_num = [&](int* value) {
      size_t start = i;
      int64_t v = 0;
      while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
        v = v * 10 + (fmt[i] - '0');
        // A number above 100000 throws, which also keeps the int from overflowing.
        if (v > 100000) Fail(fmt);
        ++i;
      }
      if (i == start) return false;
      *value = static_cast<int>(v);
      return true;
    };
    int num = -1;
    bool have_num = read_num(&num);
    // A number followed by ':' is an argument index, not a width.
    if (have_num && i < n && fmt[i] == ':') {
      next_arg = static_cast<size_t>(num);
      ++i;
      have_num = false;
      num = -1;
    }
    bool left = false;
    int width = -1;
    // "-" is accepted only before any number, as in "%-4d".
    if (!have_num && i < n && fmt[i] == '-') {
      left = true;
      ++i;
    }
    if (have_num) {
      width = num;
    } else {
      read_num(&width);
    }
    int prec = -1;
    if (i < n && fmt[i] == '.') {
      ++i;
      if (!read_num(&prec)) Fail(fmt);
    }
    if (i >= n) Fail(fmt);
    // Setting bit 0x20 lower-cases the type letter, so "%D" acts as "%d".
    char type = static_cast<char>(fmt[i] | 0x20);
    ++i;
    // Each item takes next_arg and advances it, so "%1:d %d" uses arguments 1 and 2.
    if (next_arg >= argv.size()) Fail(fmt);
    const FmtArg& a = *argv[next_arg++];
    std::string body;
    switch (type) {
      case 'd':
      case 'u':
        if (a.kind() != FmtArg::Kind::Int) Fail(fmt);
        body = IntText(a.as_int(), prec, type == 'u');
        break;
      case 'x':
        if (a.kind() != FmtArg::Kind::Int) Fail(fmt);
        body = HexText(a.as_int(), prec);
        break;
      case 'f':
        if (a.kind() == FmtArg::Kind::Real) {
          body = RealText(a.as_real(), prec);
        } else if (a.kind() == FmtArg::Kind::Int) {
          body = RealText(static_cast<double>(a.as_int()), prec);
        } else {
          Fail(fmt);
        }
        break;
      case 's': {
        if (a.kind() != FmtArg::Kind::Text) Fail(fmt);
        std::string_view t = a.as_text();
        // Precision cuts text: "%.3s" of "abcdef" gives "abc".
        if (prec >= 0 && static_cast<size_t>(prec) < t.size()) t = t.substr(0, static_cast<size_t>(prec));
        body.assign(t);
        break;
      }
      default:
        Fail(fmt);
    }
    Pad(&out, body, width, left);
  }
  return out;
}

}  // namespace talvo
