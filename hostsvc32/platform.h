// The platform port of the machine the library runs on (Win32, or POSIX for the native tools
// and tests).
#pragma once

#include <memory>

#include "hostsvc32/ports.h"

namespace hostsvc32 {

std::unique_ptr<Platform> NewSystemPlatform();

/// DOS date and time (two-second steps) from calendar fields and back.
uint32_t DosTimeFromFields(int year, int month, int day, int hour, int minute, int second);
void FieldsFromDosTime(uint32_t dos, int* year, int* month, int* day, int* hour, int* minute, int* second);

}  // namespace hostsvc32
