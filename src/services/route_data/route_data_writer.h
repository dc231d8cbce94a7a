#pragma once

#include <map>
#include <span>
#include <vector>

#include "host/api/analysis_layer.h"
#include "host/api/gp_messages.h"
#include "src/services/route_data/schema.h"
#include "src/services/route_data/table_writer.h"

namespace trellion {

/// Stores a solved route, closest-facility or vehicle routing analysis as the tables of docs/route-data.md.
class RouteDataWriter {
 public:
  /// The workspace must be empty. `travel_mode` is the mode's JSON text, and a null `reference` stands for the
  /// network's.
  RouteDataWriter(INetworkContext& context, IWorkspace& workspace, StringView travel_mode,
                  ISpatialReference* reference);

  /// Once for each writer. Directions are copied from `directions_source`; without one they are made from the result of
  /// a vehicle routing solve. After a failure the workspace holds some of the tables.
  HRESULT Write(bool populate_directions, ITrackCancel* cancel, IGPMessages& messages,
                IAnalysisContext* directions_source);

 private:
  /// Texts that differ only in case are one key, and so are all values of any other one type.
  struct VariantKeyLess {
    bool operator()(const Variant& a, const Variant& b) const {
      return a.IsText() && b.IsText() ? CompareIgnoringCase(a.Text(), b.Text()) < 0 : a.Type() < b.Type();
    }
  };

  HRESULT LoadTravelModeAttributes();
  /// Takes the classes of a route analysis, whose domains the tables share.
  HRESULT CopyDomains();
  /// Opens a class of the analysis, and makes a table with shapes of its kind.
  HRESULT StartTable(INetworkContext& context, StringView class_name, StringView table_name,
                     std::span<const route_data::FieldRow> fields, ComPtr<ITable>* source,
                     route_data::TableWriter* table);

  HRESULT WriteRouteInfo();
  HRESULT WriteStops();
  HRESULT WriteClosestFacilityStops();
  HRESULT WriteBarriers();
  HRESULT WritePolylineBarriers() { return WriteRangeBarriers(analysis_class::kLineBarriers); }
  HRESULT WritePolygonBarriers() { return WriteRangeBarriers(analysis_class::kPolygonBarriers); }
  HRESULT WriteRangeBarriers(StringView class_name);
  HRESULT WriteDirections(ITrackCancel* cancel, IAnalysisContext* source);

  INetworkContext& context_;
  IWorkspace& workspace_;
  String travel_mode_text_;
  ComPtr<ISpatialReference> reference_;
  ComPtr<INetworkSolver> solver_ = context_.Solver();

  /// Holds the routes and their stops: the analysis itself, or the one inside the result of a vehicle routing solve.
  ComPtr<INetworkContext> route_context_;
  ComPtr<ITravelMode> travel_mode_;
  route_data::CostAttributes attributes_;
  std::vector<ClassDefinition> route_classes_;
  std::map<Variant, ObjectId, VariantKeyLess> route_ids_;  ///< By name.
};

}  // namespace trellion
