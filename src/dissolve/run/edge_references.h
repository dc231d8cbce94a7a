#pragma once

#include "host/api/tables.h"

namespace trellion::dissolve {

/// The positions of the fields by which a row names a stretch of an edge. In a turn, `from` and `to` are one field.
struct ReferenceFields {
  std::int32_t class_id = kNoField;
  std::int32_t object_id = kNoField;
  std::int32_t from = kNoField;
  std::int32_t to = kNoField;

  /// "EdgeFCID", "EdgeFID", "EdgeFrmPos" and "EdgeToPos" for the prefix "Edge".
  static ReferenceFields Find(const FieldDefs& fields, StringView prefix) {
    const auto find = [&](StringView suffix) { return fields.Find(Concat(prefix, suffix)); };
    return {find(u"FCID"), find(u"FID"), find(u"FrmPos"), find(u"ToPos")};
  }

  /// Writes those of the fields that the row has.
  HRESULT WriteEdge(IRowBuffer& row, std::int32_t edge_class, ObjectId edge) const {
    RETURN_IF_FAILED(Put(row, class_id, edge_class));
    return Put(row, object_id, edge);
  }
  HRESULT WriteStretch(IRowBuffer& row, double from_position, double to_position) const {
    RETURN_IF_FAILED(Put(row, from, from_position));
    return Put(row, to, to_position);
  }

 private:
  static HRESULT Put(IRowBuffer& row, std::int32_t field, const Variant& value) {
    return field == kNoField ? S_OK : row.SetValue(field, value);
  }
};

inline HRESULT MissingField(const ITable& table, StringView field) {
  return Failure(E_UNEXPECTED, Concat(u"The table ", table.Name(), u" has no field ", field, u"."));
}

}  // namespace trellion::dissolve
