// Reading the chosen tables into class records and writing them as EIF class diagrams, one
// diagram per call, into "bwrite.eif" in the library's folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/status.h"
#include "dbclimp/choices.h"
#include "dbclimp/data_access.h"
#include "dbclimp/exportclasses.h"
#include "dbclimp/work_folder.h"

namespace talvo::dbclimp {

/// Receives the progress of the import (type 0 brings the window up, 1 to 3 set a bar).
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void ShowProgr(int type, int value) = 0;
};

/// The most classes plus relations a main diagram takes.
constexpr int32_t kElementLimit = 1400;
/// Separate class diagrams written between two continue questions.
constexpr int32_t kQuestionEvery = 50;

/// Whether `value` is at most 1024 characters of the codes 32 to 126.
bool Acceptable(std::string_view value);
/// Stores `value` into `target` when it is acceptable; otherwise empties `target` and answers
/// false.
bool AcceptValue(std::string* target, std::string_view value);

/// Letters and digits kept, every other character "_", "X" in front when the text does not
/// then begin with a letter, cut to `limit` characters. An empty text stays empty.
std::string MakeIdentifier(std::string_view text, size_t limit);

class Export {
 public:
  Export(DataAccess& data, MessageBoxPort& boxes, FileSystem& fs, WorkFolder& work, ProgressSink& progress)
      : data_(data), boxes_(boxes), fs_(fs), work_(work), progress_(progress) {}

  /// Reads the tables named in `choices` with the roles mapped there. Bad rows end their
  /// table with a warning; a failure of the data access ends the reading and is returned
  /// (the records read so far are dropped), also when it comes after a bad row.
  Status ReadClassTables(const Choices& choices);
  /// Names, types and stereotypes made identifiers.
  void NormaliseNames();
  /// Writes the next diagram: 1 when one was written, 0 when none is left, the user
  /// cancelled, or the file could not be written.
  int WriteNextDiagram();
  /// Frees the records; later calls of WriteNextDiagram answer 0.
  void ReleaseRecords();

  bool holds_records() const { return holds_records_; }
  const Records& records() const { return records_; }
  /// C, the class rows kept, and R, the relations found. The records hold only what a diagram
  /// can take: the first kElementLimit classes, and the relations while C + R is in the limit.
  int64_t class_count() const { return class_count_; }
  int64_t relation_count() const { return relation_count_; }
  int32_t diagram_counter() const { return diagram_counter_; }

  /// The text of diagram `d` (0: the main diagram, d > 0: the separate diagram of class
  /// d - 1) as WriteNextDiagram writes it, once the element limit is applied.
  std::string DiagramText(int32_t d) const;

 private:
  void Progress(int type, int64_t value);
  void AppendClass(std::string* out, const CLClass& c, int32_t record, bool full) const;
  void AppendAssociation(std::string* out, const CLRelation& r, int32_t record, int32_t from_box,
                         int32_t to_box) const;

  DataAccess& data_;
  MessageBoxPort& boxes_;
  FileSystem& fs_;
  WorkFolder& work_;
  ProgressSink& progress_;

  Choices choices_;  // as they stood when Import was pressed
  Records records_;
  int64_t class_count_ = 0;     // C
  int64_t relation_count_ = 0;  // R
  bool holds_records_ = false;
  bool limit_checked_ = false;
  int32_t diagram_counter_ = 0;
  int32_t last_asked_ = 0;
  int last_progress_[4] = {-1, -1, -1, -1};
};

}  // namespace talvo::dbclimp
