#pragma once

#include <cstdint>
#include <tuple>
#include <vector>

#include "host/api/fields.h"
#include "host/api/record.h"
#include "platform/text.h"

// The tables of an analysis. docs/analysis-classes.md lists their fields, and host/analysis/class_schemas.cpp makes
// them.
namespace trellion {

namespace analysis_class {
inline constexpr StringView kStops = u"Stops";
inline constexpr StringView kRoutes = u"Routes";
inline constexpr StringView kFacilities = u"Facilities";
inline constexpr StringView kIncidents = u"Incidents";
inline constexpr StringView kClosestFacilityRoutes = u"CFRoutes";
inline constexpr StringView kOrigins = u"Origins";
inline constexpr StringView kDestinations = u"Destinations";
inline constexpr StringView kCostMatrixLines = u"ODLines";
inline constexpr StringView kServiceAreaPolygons = u"SAPolygons";
inline constexpr StringView kServiceAreaLines = u"SALines";
inline constexpr StringView kDemandPoints = u"DemandPoints";
inline constexpr StringView kAllocationLines = u"LALines";
inline constexpr StringView kOrders = u"Orders";
inline constexpr StringView kDepots = u"Depots";
inline constexpr StringView kDepotVisits = u"DepotVisits";
inline constexpr StringView kBreaks = u"Breaks";
inline constexpr StringView kRouteZones = u"RouteZones";
inline constexpr StringView kRouteSeedPoints = u"RouteSeedPoints";
inline constexpr StringView kRouteRenewals = u"RouteRenewals";
inline constexpr StringView kSpecialties = u"Specialties";
inline constexpr StringView kOrderPairs = u"OrderPairs";
inline constexpr StringView kPointBarriers = u"Barriers";
inline constexpr StringView kLineBarriers = u"PolylineBarriers";
inline constexpr StringView kPolygonBarriers = u"PolygonBarriers";
}  // namespace analysis_class

/// The fields that tell where on the network a row lies.
namespace location_field {
inline constexpr StringView kSourceId = u"SourceID";
inline constexpr StringView kSourceOid = u"SourceOID";
inline constexpr StringView kPosition = u"PosAlong";
inline constexpr StringView kSide = u"SideOfEdge";
inline constexpr StringView kRanges = u"Locations";
inline constexpr StringView kCurbApproach = u"CurbApproach";
inline constexpr StringView kStatus = u"Status";
inline constexpr StringView kSnapX = u"SnapX";
inline constexpr StringView kSnapY = u"SnapY";
inline constexpr StringView kDistance = u"DistanceToNetworkInMeters";
}  // namespace location_field

// The codes that the fields hold.

enum class LocationStatus : std::int32_t {
  Ok = 0,
  NotLocated = 1,
  ElementMissing = 2,  ///< The location fields name something that is not in the network.
  Closed = 3,          ///< A restriction or a barrier closes the place in both directions.
  InvalidValues = 4,
  Unreached = 5,
  Late = 6,             ///< Served, after its time window.
  NearestIsClosed = 7,  ///< Located on an open element, since the nearest one is restricted.
};

/// Which way a vehicle may face at a location. "On the right" means that it has the location on its right-hand side.
enum class CurbApproach : std::int32_t { Either = 0, OnTheRight = 1, OnTheLeft = 2, NoUTurn = 3 };

/// Points add a cost, lines and polygons scale one; both take it from their "Attr_" fields.
enum class BarrierType : std::int32_t { Restriction = 0, ScaledCost = 1, AddedCost = 2 };

/// A waypoint is passed through without stopping. A break takes its time wherever the route then is.
enum class StopKind : std::int32_t { Stop = 0, Waypoint = 1, Break = 2 };

enum class FacilityRole : std::int32_t { Candidate = 0, Required = 1, Competitor = 2 };

/// `KeepRoute` holds an order to the route that its RouteName names.
enum class AssignmentRule : std::int32_t { Excluded = 0, AnyRoute = 1, KeepRoute = 2 };

/// The bits that tell who fills a field.
enum FieldFlags : std::int32_t {
  kNoFieldFlags = 0,
  kInputField = 1,
  kOutputField = 2,
  kHiddenField = 8,  ///< Filled by the locator, so it is not offered for mapping.
};

/// Describes one class, whether or not its table has been made.
struct ClassDefinition {
  struct FieldRole {
    String field;
    std::int32_t flags = kNoFieldFlags;

    static auto Members(auto& self) { return std::tie(self.field, self.flags); }
    bool operator==(const FieldRole&) const = default;
  };

  String name;
  FieldDefs fields;
  std::vector<FieldRole> roles;
  bool is_input = false;
  bool is_output = false;

  /// A field that a user added is an input.
  std::int32_t Flags(StringView field) const;
  /// Whether the user fills the field, and not the locator or the solver alone.
  bool IsMappable(StringView field) const { return (Flags(field) & (kInputField | kHiddenField)) == kInputField; }
  /// `GeometryType::None` for a plain table.
  GeometryType ShapeType() const;
  /// Whether each row is a point on the network, with the four fields that say where.
  bool HasLocationFields() const;
  /// The position of the field in which lines or polygons keep the ranges that they cover, or `kNoField`.
  std::int32_t RangesField() const;
  bool IsLocationClass() const { return HasLocationFields() || RangesField() != kNoField; }

  static auto Members(auto& self) {
    return std::tie(self.name, self.fields, self.roles, self.is_input, self.is_output);
  }
  bool operator==(const ClassDefinition&) const = default;
};

/// Also stands for the faces {9D2E0012-DC44-4458-87A7-2CC46A7DAD51} and {A84FE125}.
struct IAnalysisClassDefinition : IRecord<ClassDefinition> {
  static constexpr Guid kIid = "33BD1554-F6AF-408F-BEE9-CB8226DFD4AD"_guid;
  static constexpr Guid kClassId = "7E19C4A2-5B83-4D60-9F27-C1A8E60D3B54"_guid;
};

}  // namespace trellion
