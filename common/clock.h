// The clock port: today's date as the user's system writes it.
#pragma once

#include <string>

namespace talvo {

struct DateTime {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() = 0;
  /// Today in the system's short date format.
  virtual std::string ShortDate() = 0;
};

/// The machine's clock (Win32 or POSIX).
Clock& SystemClock();

/// A clock that stands still, for tests and reproducible output.
class FixedClock : public Clock {
 public:
  explicit FixedClock(DateTime t) : t_(t) {}
  DateTime Now() override { return t_; }
  std::string ShortDate() override;

 private:
  DateTime t_;
};

}  // namespace talvo
