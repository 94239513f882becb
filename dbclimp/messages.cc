/*
 * Builds the texts of the import's message boxes and shows them under one title, always adding the
 * task-modal flag to the caller's style; error and warning texts put their code first and the
 * outcome last.
 */
#include "dbclimp/messages.h"

namespace talvo::dbclimp {

const char kTitle[] = "TALVO Database Import Utility";

int ImportMessage(MessageBoxPort& boxes, std::string_view text, unsigned style) {
  return boxes.Show(kTitle, text, style | kMbTaskModal);
}

std::string E6004Text() { return "E6004: Unable to determine working directory!\nExport aborted."; }
std::string E6005Text() { return "E6005: Unable to set working directory!\nExport aborted."; }

std::string E6006Text(std::string_view reason) {
  std::string text = "E6006: Unable to write file bwrite.eif!\n";
  // An empty reason adds no line, leaving just the first line and "Export aborted."
  if (!reason.empty()) text.append(reason).append("\n");
  return text + "Export aborted.";
}

std::string W6007Text() { return "W6007: Number of elements too large!\nDiagram truncated."; }

std::string BadRecordText(BadTable table, int64_t row) {
  static const char* const kStart[] = {
      "W6011: Bad record in Attribute Table - Record number ",
      "W6012: Bad record in Operation Table - Record number ",
      "W6013: Bad record in Class Table - Record number ",
      "W6014: Bad record in Relation Table - Record number ",
  };
  // kStart follows BadTable's order, so kClass picks W6013; row 12 ends "Record number 12.\nThe
  // remaining records ignored!".
  return kStart[static_cast<int>(table)] + std::to_string(row) + ".\nThe remaining records ignored!";
}

std::string ContinueText(int32_t written) {
  return std::to_string(written) + " separate CL diagrams are already exported.\nDo you wish to continue?";
}

std::string BusyText(int waited, int limit) {
  // Busy(2, 30) gives "... Waiting: 2 of at most 30 seconds."
  return "The database is locked by another program. Waiting: " + std::to_string(waited) + " of at most " +
         std::to_string(limit) + " seconds.";
}

}  // namespace talvo::dbclimp
