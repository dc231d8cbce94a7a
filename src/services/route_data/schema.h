#pragma once

#include <span>

#include "host/api/network_context.h"
#include "host/api/travel_mode.h"

// The route data format, which other applications read: docs/route-data.md. Names, order, types and lengths are fixed.
namespace trellion::route_data {

inline constexpr StringView kFormatVersion = u"1.0.0";

/// A field of a route analysis whose domain a field of the route data shares.
struct DomainSource {
  StringView class_name = {};
  StringView field = {};
};

struct FieldRow {
  StringView name;
  StringView alias;
  FieldType type;
  std::int32_t length = 0;
  DomainSource domain = {};
};

/// Each table has these after its object ID and its shape.
std::span<const FieldRow> MakeStopsFields();
std::span<const FieldRow> MakeRouteInfoFields();
std::span<const FieldRow> MakeBarriersFields();
/// For polygon barriers too.
std::span<const FieldRow> MakeLineBarriersFields();

/// `route_classes` are the classes of a route analysis. A field whose domain they lack gets none.
FieldDefs MakeFields(std::span<const FieldRow> rows, GeometryDef geometry,
                     const std::vector<ClassDefinition>& route_classes);

/// The JSON text that tells how the routes were solved. `agent` may be null.
String MakeAnalysisSettings(const ITravelMode& mode, INetworkSolver& solver, IDirectionsAgent* agent);

}  // namespace trellion::route_data
