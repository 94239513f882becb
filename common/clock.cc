/*
 * Writes the fixed date as day.month.year, with two-digit day and month.
 */
#include "common/clock.h"

#include "common/format.h"

namespace talvo {

std::string FixedClock::ShortDate() { return Fmt("%.2d.%.2d.%d", t_.day, t_.month, t_.year); }

}  // namespace talvo
