// Reading the chosen tables into the records of an import: the first half of Export, behind
// ReadClassTables.
#pragma once

#include <cstdint>
#include <functional>

#include "common/messagebox.h"
#include "common/status.h"
#include "dbclimp/choices.h"
#include "dbclimp/data_access.h"
#include "dbclimp/exportclasses.h"

namespace talvo::dbclimp {

/// The counts C and R of an import.
struct TableCounts {
  int64_t classes = 0;    // C: the class rows kept
  int64_t relations = 0;  // R: the relations whose two classes were found
};

/// Reads the tables of `choices` into `records` (which hold only what a diagram can take)
/// and `counts`. Bad rows end their table with a warning box; bars 1 and 2 of the progress
/// go to `progress` (type, position). A failure of the data access ends the reading and is
/// returned, also when it comes after a bad row.
Status ReadTables(DataAccess& data, MessageBoxPort& boxes, const Choices& choices,
                  const std::function<void(int, int64_t)>& progress, Records* records, TableCounts* counts);

}  // namespace talvo::dbclimp
