#pragma once

#include <span>

#include "host/api/record_file.h"
#include "src/dissolve/chains/dissolve_engine.h"
#include "src/dissolve/run/spatial_index.h"
#include "src/dissolve/run/traffic_rows.h"

namespace trellion::dissolve {

/// Writes the output edges and what goes with each: its rows of the change log and of the traffic tables.
class EdgeWriter {
 public:
  EdgeWriter(const OutputSchema& schema, LW::Bitmap& override_junctions)
      : schema_(schema), override_junctions_(override_junctions), traffic_(override_junctions) {}

  /// `fields` are those of the rows that it will be given.
  HRESULT Open(const NetworkDefinition& network, const FieldDefs& fields);
  /// Fills in the `dissolved` ID of each part.
  HRESULT Write(const IRowBuffer& row, EndJunctions ends, std::span<EdgePart> parts);
  HRESULT Flush();

  const ExtentHistogram& Extents() const { return extents_; }

  /// Sets to null the elevation of each end that lies on an override junction, whose own is null.
  HRESULT ClearOverriddenElevations(const NetworkSource& source);

 private:
  struct ElementRecord {
    ObjectId dissolved = 0;
    EndJunctions ends;
  };

  HRESULT WriteMappingRow(const Placement& place);

  const OutputSchema& schema_;
  const LW::Bitmap& override_junctions_;
  RowCopier edges_;
  ComPtr<IInsertCursor> log_;
  ComPtr<IRowBuffer> log_row_;
  TrafficRows traffic_;
  VFile element_records_;
  ExtentHistogram extents_;
};

}  // namespace trellion::dissolve
