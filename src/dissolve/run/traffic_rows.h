#pragma once

#include <span>
#include <vector>

#include "host/api/bitmap.h"
#include "src/containers/chunked_array.h"
#include "src/dissolve/rows/row_copier.h"
#include "src/dissolve/run/edge_references.h"
#include "src/dissolve/run/field_sets.h"
#include "src/dissolve/run/output_schema.h"

namespace trellion::dissolve {

/// An input edge within the output edge that is being written.
struct EdgePart {
  Placement place;
  ElementId junction_before = 0;  ///< Where it follows the part before it.
};

/// One traffic table on its way to the output. Each input edge has at most one row for each direction, which stands
/// for all of it; the rows of neighbours that agree become one.
class TrafficTable {
 public:
  /// Rows agree when their `compared` fields do. The values of `summed`, if there is such a field, are added up.
  HRESULT Open(const CarriedTable& table, const StringArray& compared, StringView summed);

  /// Fetches the row of an input edge, for travel the way it was drawn or the other way.
  HRESULT Find(ObjectId edge, bool rising);
  /// Whether the found row can continue the open one. It is true, too, when there is neither.
  bool CanExtend() const;
  /// Makes the found row the open one, or adds it to that.
  HRESULT TakeFound();
  /// Writes the open row, if there is one, as a stretch of an output edge.
  HRESULT Close(std::int32_t edge_class, ObjectId edge, double from, double to);
  HRESULT Flush() { return output_.Cursor().Flush(); }

 private:
  struct Record {
    ObjectId edge = -1;
    bool rising = true;
    ObjectId row = -1;

    auto operator<=>(const Record&) const = default;
  };

  ComPtr<ITable> input_;
  ChunkedArray<Record> records_;  ///< Sorted.
  RowCopier output_;
  ReferenceFields output_fields_;
  std::vector<std::int32_t> compared_;
  std::int32_t summed_ = kNoField;
  ComPtr<IRow> found_;
  ComPtr<IRow> open_;
};

/// Carries the rows of the traffic tables onto the output edges.
class TrafficRows {
 public:
  /// Marks in `override_junctions` those inside an output edge at which a row begins or ends.
  explicit TrafficRows(LW::Bitmap& override_junctions) : override_junctions_(override_junctions) {}

  HRESULT Open(const NetworkDefinition& network, const OutputSchema& schema);
  /// `parts` are those of one output edge, in order along it.
  HRESULT CarryReferencingRows(std::span<const EdgePart> parts);
  HRESULT Flush();

 private:
  HRESULT CarryOneWay(std::span<const EdgePart> parts, bool along);
  HRESULT Close(std::span<const EdgePart> covered, bool along);

  LW::Bitmap& override_junctions_;
  std::int32_t edge_class_ = 0;
  std::vector<TrafficTable> tables_;
};

}  // namespace trellion::dissolve
