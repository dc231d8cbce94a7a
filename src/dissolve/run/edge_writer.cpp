/*
 * Writes each output edge together with its change log rows and traffic rows, and notes its end
 * junctions in a record file. Open must come before Write, and ClearOverriddenElevations after the
 * last Write. That last pass reads the records back and compares them with a junction bitmap that
 * is shared by reference, so it also sees junctions marked after an edge was written.
 */
#include "src/dissolve/run/edge_writer.h"

#include <array>
#include <bit>
#include <string>

namespace trellion::dissolve {
namespace {

using RecordBytes = std::array<char, 3 * sizeof(std::int32_t)>;

}  // namespace

HRESULT EdgeWriter::Open(const NetworkDefinition& network, const FieldDefs& fields) {
  log_row_ = schema_.change_log->CreateRowBuffer();
  RETURN_IF_FAILED(schema_.change_log->OpenInsertCursor(&log_));
  RETURN_IF_FAILED(edges_.Open(fields, *schema_.edges));
  RETURN_IF_FAILED(traffic_.Open(network, schema_));
  return element_records_.Create(u"Unsp_Jcn");
}

HRESULT EdgeWriter::Write(const IRowBuffer& row, EndJunctions ends, std::span<EdgePart> parts) {
  ObjectId dissolved = 0;
  RETURN_IF_FAILED(edges_.Load(row));
  // The insert yields the new edge's ID, which the record, the log rows and the traffic rows below
  // all need.
  RETURN_IF_FAILED(edges_.Insert(&dissolved));
  if (const ComPtr<IGeometry> line = row.Geometry()) extents_.RecordExtent(line->Coordinates());

  // The bit cast compiles only while ElementRecord is exactly three 32-bit integers in size.
  // Adding a member means changing RecordBytes too.
  const auto record = std::bit_cast<RecordBytes>(ElementRecord{dissolved, ends});
  RETURN_IF_FAILED(element_records_.AppendRecord({record.data(), record.size()}));
  for (EdgePart& part : parts) {
    part.place.dissolved = dissolved;
    RETURN_IF_FAILED(WriteMappingRow(part.place));
  }
  return traffic_.CarryReferencingRows(parts);
}

HRESULT EdgeWriter::WriteMappingRow(const Placement& place) {
  RETURN_IF_FAILED(log_row_->SetValue(kOriginalId, place.original));
  RETURN_IF_FAILED(log_row_->SetValue(kDissolvedId, place.dissolved));
  RETURN_IF_FAILED(log_row_->SetValue(kOriginalFrom, place.from));
  RETURN_IF_FAILED(log_row_->SetValue(kOriginalTo, place.to));
  return log_->Insert(*log_row_);
}

HRESULT EdgeWriter::Flush() {
  RETURN_IF_FAILED(edges_.Cursor().Flush());
  RETURN_IF_FAILED(log_->Flush());
  RETURN_IF_FAILED(traffic_.Flush());
  return element_records_.Flush();
}

HRESULT EdgeWriter::ClearOverriddenElevations(const NetworkSource& source) {
  const std::int32_t from_field = schema_.edges->FindField(source.from_elevation_field);
  // S_FALSE still counts as success, so a network without two separate elevation fields passes
  // through unchanged.
  const std::int32_t to_field = schema_.edges->FindField(source.to_elevation_field);
  // A field that serves both ends cannot be cleared at one alone.
  if (from_field == kNoField || to_field == kNoField || from_field == to_field) return S_FALSE;

  std::string bytes;
  for (std::int32_t index = 0; index < element_records_.RecordCount(); ++index) {
    RecordBytes record{};
    RETURN_IF_FAILED(element_records_.ReadRecord(index, &bytes));
    bytes.copy(record.data(), record.size());
    const auto [dissolved, ends] = std::bit_cast<ElementRecord>(record);
    const bool at_first = override_junctions_.Get(ends.first);
    const bool at_last = override_junctions_.Get(ends.last);
    // Edges with no marked end are never fetched. If only the first junction is marked, just the
    // from elevation becomes null and the other end keeps its level.
    if (!at_first && !at_last) continue;

    ComPtr<IRow> edge;
    RETURN_IF_FAILED(schema_.edges->GetRow(dissolved, &edge));
    if (at_first) RETURN_IF_FAILED(edge->SetValue(from_field, Variant::Null()));
    if (at_last) RETURN_IF_FAILED(edge->SetValue(to_field, Variant::Null()));
    RETURN_IF_FAILED(edge->Store());
  }
  return S_OK;
}

}  // namespace trellion::dissolve
