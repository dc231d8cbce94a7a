#pragma once

#include <utility>
#include <vector>

#include "host/api/tables.h"

namespace trellion::dissolve {

/// Writes rows of one table into another through one buffer, matching their fields by name. The fields that the store
/// fills are left to it.
class RowCopier {
 public:
  HRESULT Open(const FieldDefs& source_fields, ITable& target);

  /// The buffer then holds the row's values, and may be changed before it is inserted.
  HRESULT Load(const IRowBuffer& row);
  IRowBuffer& Buffer() { return *buffer_; }
  IInsertCursor& Cursor() { return *cursor_; }

  HRESULT Insert(ObjectId* id = nullptr) { return cursor_->Insert(*buffer_, id); }

 private:
  std::vector<std::pair<std::int32_t, std::int32_t>> field_pairs_;
  ComPtr<IRowBuffer> buffer_;
  ComPtr<IInsertCursor> cursor_;
};

/// Copies the rows that `filter` selects, under their own object IDs.
HRESULT CopyRows(ITable& source, ITable& target, const QueryFilter& filter = {});

}  // namespace trellion::dissolve
