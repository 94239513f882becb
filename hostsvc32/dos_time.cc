/*
 * Converts between calendar fields and the 32-bit DOS timestamp, with the date in the high 16 bits
 * and the time in the low 16.
 */
#include "hostsvc32/platform.h"

namespace hostsvc32 {

uint32_t DosTimeFromFields(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1980) return 0x21u << 16;  // the DOS epoch, 1980-01-01 00:00
  uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) | (static_cast<uint32_t>(month) << 5) |
                  static_cast<uint32_t>(day);
  uint32_t time = (static_cast<uint32_t>(hour) << 11) | (static_cast<uint32_t>(minute) << 5) |
                  static_cast<uint32_t>(second / 2);
  return (date << 16) | time;
}

void FieldsFromDosTime(uint32_t dos, int* year, int* month, int* day, int* hour, int* minute, int* second) {
  uint32_t date = dos >> 16, time = dos & 0xFFFF;
  *year = static_cast<int>(date >> 9) + 1980;
  *month = static_cast<int>((date >> 5) & 15);
  *day = static_cast<int>(date & 31);
  *hour = static_cast<int>(time >> 11);
  *minute = static_cast<int>((time >> 5) & 63);
  *second = static_cast<int>((time & 31) * 2);
}

}  // namespace hostsvc32
