// The library's message boxes: one title, the texts of its message table, and the boxes'
// styles. Every box is task-modal and owned by no window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/messagebox.h"

namespace talvo::dbclimp {

extern const char kTitle[];  // "TALVO Database Import Utility"

enum : unsigned { kStyleError = 16, kStyleWarning = 48, kStyleQuestion = 1 };

/// Shows `text` with the library's title and `style` plus the task-modal flag; returns the
/// button pressed.
int ImportMessage(MessageBoxPort& boxes, std::string_view text, unsigned style);

std::string E6004Text();
std::string E6005Text();
/// The diagram file could not be written (`reason`: the system's words).
std::string E6006Text(std::string_view reason);
std::string W6007Text();
/// Which table a bad record was found in.
enum class BadTable { kAttribute, kOperation, kClass, kRelation };
/// W6011 to W6014 with the 1-based row number.
std::string BadRecordText(BadTable table, int64_t row);
/// The question asked every 50 separate class diagrams.
std::string ContinueText(int32_t written);
/// The progress window's line while the database is locked by another program.
std::string BusyText(int waited, int limit);

}  // namespace talvo::dbclimp
