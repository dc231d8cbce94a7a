#include "host/geodatabase/row_image.h"

#include <sqlite3.h>

#include "host/geodatabase/batch_writer.h"
#include "host/geodatabase/sqlite.h"

namespace trellion::gdb {

RowImage& RowImage::operator=(RowImage&& other) noexcept {
  if (this != &other) {
    sqlite3_free(bytes_);
    bytes_ = std::exchange(other.bytes_, nullptr);
    size_ = other.size_;
  }
  return *this;
}

RowImage::~RowImage() { sqlite3_free(bytes_); }

RowImage RowImage::Make(const ValueRows& rows, const InsertStatements& target, const std::atomic<bool>& abandoned) {
  Connection memory;
  memory.KeepToOneThread();
  InsertStatements inserts;
  inserts.columns = target.columns;
  inserts.id_column = target.id_column;
  inserts.connection = &memory;
  inserts.into = target.into;
  InsertStatements::ForBatches* chosen = nullptr;
  // Nothing in it is ever undone: an image that fails is thrown away. Its pages are as large as the geodatabase's, so
  // that as few records as there are in a file run on to pages of their own.
  HRESULT result = memory.Open(u"", true);
  if (SUCCEEDED(result)) memory.StopWhen(&abandoned);
  if (SUCCEEDED(result))
    result = memory.Script("PRAGMA journal_mode = OFF; PRAGMA page_size = 32768; " + target.definition);
  if (SUCCEEDED(result)) result = inserts.PrepareFor(rows, &chosen);
  if (SUCCEEDED(result)) result = inserts.Insert(*chosen, rows);
  if (FAILED(result)) {
    ClearErrorInfo();
    return {};
  }
  return memory.Image();
}

}  // namespace trellion::gdb
