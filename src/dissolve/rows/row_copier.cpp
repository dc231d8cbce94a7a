/*
 * Copies rows between tables through one reused buffer. Open pairs the fields and must come before
 * Load, which overwrites the paired values and leaves the others as they were.
 */
#include "src/dissolve/rows/row_copier.h"

namespace trellion::dissolve {

HRESULT RowCopier::Open(const FieldDefs& source_fields, ITable& target) {
  buffer_ = target.CreateRowBuffer();
  const FieldDefs& target_fields = buffer_->Fields();
  for (std::int32_t to = 0; to < target_fields.Count(); ++to) {
    const std::int32_t from = source_fields.Find(target_fields[to].name);
    // Source fields without a namesake in the target are dropped, as are those that the target
    // does not let anyone edit.
    if (from != kNoField && target_fields[to].editable) field_pairs_.emplace_back(from, to);
  }
  return target.OpenInsertCursor(&cursor_);
}

HRESULT RowCopier::Load(const IRowBuffer& row) {
  for (const auto& [from, to] : field_pairs_) RETURN_IF_FAILED(buffer_->SetValue(to, row.Value(from)));
  return S_OK;
}

HRESULT CopyRows(ITable& source, ITable& target, const QueryFilter& filter) {
  RowCopier copier;
  RETURN_IF_FAILED(copier.Open(source.Fields(), target));
  RETURN_IF_FAILED(ForEachRow(source, filter, [&](const IRow& row) {
    RETURN_IF_FAILED(copier.Load(row));
    return copier.Cursor().InsertWithId(copier.Buffer(), row.Id());
  }));
  // Inserts may still be waiting in the cursor, so the copy has succeeded only when the flush has.
  return copier.Cursor().Flush();
}

}  // namespace trellion::dissolve
