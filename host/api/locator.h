#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "host/api/analysis_classes.h"
#include "host/api/geometry.h"
#include "host/api/linear_units.h"
#include "host/api/record.h"
#include "platform/collections.h"

namespace trellion {

struct INetworkDataset;
struct SolverSettings;

/// Seen along the direction in which the feature was drawn.
enum class SideOfEdge : std::int32_t { Right = 1, Left = 2 };

/// A place on a source feature. It names no element, so it outlasts a rebuild of the network.
struct NetworkLocation {
  std::int32_t source_id = -1;
  std::int32_t source_oid = -1;
  double position = 0;  ///< A share of the feature's length; 0 on a junction feature.
  SideOfEdge side = SideOfEdge::Right;

  bool IsLocated() const { return source_id >= 0; }
};

/// What a line or a polygon covers of one source feature. A junction, or a place where a line only crosses an edge,
/// is a range whose ends are equal.
struct LocationRange {
  std::int32_t source_id = 0;
  std::int32_t source_oid = 0;
  double from_position = 0;
  double to_position = 0;  ///< Never less than `from_position`.

  static auto Members(auto& self) {
    return std::tie(self.source_id, self.source_oid, self.from_position, self.to_position);
  }
};

using LocationRanges = std::vector<LocationRange>;

/// Ranges as the value of a blob field, and back. A null or damaged value gives nothing.
Variant RangesValue(const LocationRanges& ranges);
std::optional<LocationRanges> RangesOf(const Variant& value);

/// The places on a feature to which a point may be moved; they combine as bits.
enum class SnapType : std::int32_t { None = 0, Shape = 4, Middle = 8, End = 16 };

constexpr SnapType operator|(SnapType a, SnapType b) {
  return static_cast<SnapType>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr bool Includes(SnapType types, SnapType type) { return (types | type) == types; }

/// How locations may be placed on one source, or on one subtype of it.
struct LocatorAgent {
  String source;
  SnapType snap = SnapType::None;
  std::optional<std::int32_t> subtype = {};
  String query = {};  ///< A where clause that the features must meet.

  static auto Members(auto& self) { return std::tie(self.source, self.snap, self.subtype, self.query); }
  bool operator==(const LocatorAgent&) const = default;
};

/// Also stands for the face that binds an agent {DB329EBE}.
struct ILocatorAgent : IRecord<LocatorAgent> {
  static constexpr Guid kIid = "011DC4A1-9D12-4BDB-871D-96E6DF3D6E32"_guid;
  static constexpr Guid kClassId = "22B4C9AB-32FA-4686-8F5E-8A2A370B3350"_guid;
};

/// Agents as a list of objects, and back. Items that are no agents are passed over.
ComPtr<IArray> MakeAgentArray(const std::vector<LocatorAgent>& agents);
std::vector<LocatorAgent> AgentsOf(IArray* agents);

/// Stands for the locator's settings face {8CD48569-B2B5-4270-BC4C-2D181D83805C}, and for the input locator
/// {C87CBEF2-559E-41E7-8675-2A98C96F7B5C}.
struct LocatorSettings {
  std::vector<LocatorAgent> agents;
  /// A search tries this distance first, and then goes as far as the maximum.
  double search_tolerance = 0;
  double max_search_tolerance = 5000;
  LinearUnits tolerance_units = LinearUnits::Meters;
  /// When false, the first agent that has anything within reach wins.
  bool find_closest = true;
  bool exclude_restricted = true;

  static auto Members(auto& self) {
    return std::tie(self.agents, self.search_tolerance, self.max_search_tolerance, self.tolerance_units,
                    self.find_closest, self.exclude_restricted);
  }
};

/// The way a vehicle is moving, in degrees clockwise from north, and how far an edge may deviate from it.
struct Bearing {
  double degrees = 0;
  double tolerance = 0;
};

/// What is known of a point beside its place.
struct LocateHints {
  /// An edge counts as restricted when it is closed in the direction that this calls for.
  CurbApproach curb_approach = CurbApproach::Either;
  /// An edge that is open in this direction is preferred to any other.
  std::optional<Bearing> bearing = {};
};

/// The answer for one point. Only `location` counts when that is not located.
struct LocatedPoint {
  NetworkLocation location;
  Coordinate point;  ///< In the network's spatial reference.
  double distance_in_meters = 0;
  bool nearest_is_closed = false;  ///< A nearer element was passed over because it is restricted.
};

/// Finds where shapes lie on a network. Also stands for {6A658EC8} and {B8FA76F8}.
struct INetworkLocator : IUnknown {
  static constexpr Guid kIid = "ECA487A0-61D4-4F38-B95C-0A7E2D83C6F1"_guid;

  /// Comes first, and fails for a network that was never built. `restrictions` tells what is closed, and may be null;
  /// the locator keeps what it needs of both settings.
  virtual HRESULT Bind(INetworkDataset& network, const LocatorSettings& settings,
                       const SolverSettings* restrictions) = 0;

  /// Finding nothing within reach is no failure.
  virtual HRESULT Locate(const IGeometry& point, const LocateHints& hints, LocatedPoint* located) = 0;
  /// What a line crosses or runs along, or what a polygon covers, of all sources.
  virtual HRESULT LocateRanges(const IGeometry& shape, LocationRanges* ranges) = 0;
  /// The point `offset_in_meters` to the side of a location; nothing when the network has no such place.
  virtual std::optional<Coordinate> PointAt(const NetworkLocation& location, double offset_in_meters) = 0;
};

namespace clsid {
inline constexpr Guid kNetworkLocator = "4319ADE1-8C57-4B02-A6E3-D94F17B05C28"_guid;
}

/// The failure of a bind where a search query is no where clause over its source, which names the source.
inline constexpr HRESULT kBadSearchQuery = ResultCode(0x80045101);

/// A new locator, bound.
HRESULT OpenLocator(INetworkDataset& network, const LocatorSettings& settings, const SolverSettings* restrictions,
                    ComPtr<INetworkLocator>* locator);

}  // namespace trellion
