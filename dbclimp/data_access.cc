/*
 * Opens a table for a browsing grid and hands out its rows by number from a forward-only reader,
 * keeping only a sliding window of the most recent rows. Open gathers the field names, the row
 * count and a reader before the browser is given out; Row reads forward to the requested row,
 * starting the reader again when asked for a row before the window.
 */
#include "dbclimp/data_access.h"

namespace talvo::dbclimp {

Status TableBrowser::Open(DataAccess& data, const std::string& database, const std::string& table,
                          std::unique_ptr<TableBrowser>* out) {
  auto b = std::make_unique<TableBrowser>();
  b->data_ = &data;
  b->database_ = database;
  b->table_ = table;
  Status st = data.ListFields(database, table, &b->fields_);
  if (st.ok()) st = data.CountRows(database, table, &b->count_);
  if (st.ok()) st = data.ReadRows(database, table, b->fields_, &b->reader_);
  // A failure at any step returns it and leaves `*out` untouched.
  if (!st.ok()) return st;
  *out = std::move(b);
  return Status::Ok();
}

const std::vector<std::string>& TableBrowser::Row(int64_t row) {
  if (row < 0 || row >= count_) return empty_;
  if (row < first_) {
    // The rows are read forward only: from the start again.
    reader_.reset();
    rows_.clear();
    first_ = 0;
    at_end_ = false;
    error_ = data_->ReadRows(database_, table_, fields_, &reader_);
    if (!error_.ok()) {
      at_end_ = true;
      return empty_;
    }
  }
  while (!at_end_ && first_ + static_cast<int64_t>(rows_.size()) <= row) {
    Status st;
    if (!reader_->Next(&st)) {
      at_end_ = true;
      error_ = st;
      break;
    }
    std::vector<std::string> values;
    for (size_t c = 0; c < fields_.size(); ++c) values.emplace_back(reader_->Value(c));
    rows_.push_back(std::move(values));
    // Window of kKeptRows: reading row 1024 drops row 0 and sets first_ to 1.
    if (rows_.size() > kKeptRows) {
      rows_.pop_front();
      ++first_;
    }
  }
  // A reader that ended early, before the counted rows, leaves the row outside the window: empty.
  return row >= first_ && row < first_ + static_cast<int64_t>(rows_.size()) ? rows_[static_cast<size_t>(row - first_)]
                                                                             : empty_;
}

}  // namespace talvo::dbclimp
