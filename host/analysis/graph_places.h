#pragma once

#include <optional>

#include "engine/graph/graph.h"
#include "engine/search/location.h"
#include "host/api/locator.h"
#include "host/api/tables.h"

// Network locations name source features; the engine works on elements. These translate.
namespace trellion {

/// The positions of the four fields that hold a point's location.
struct LocationColumns {
  /// Of an analysis class.
  static LocationColumns In(const FieldDefs& fields);

  /// Nothing when the row has never been located, which differs from a search that found nothing.
  std::optional<NetworkLocation> Read(const IRowBuffer& row) const;

  std::int32_t source_id = kNoField;
  std::int32_t source_oid = kNoField;
  std::int32_t position = kNoField;
  std::int32_t side = kNoField;
};

/// The way a vehicle must travel along an edge to have a place on one side of it at the wanted curb.
engine::Heading HeadingFor(SideOfEdge side, CurbApproach approach);

/// Nothing when the graph has no such feature. The very end of an edge is its junction, from which every edge may be
/// taken, unless a curb approach ties the location to this edge.
std::optional<engine::Location> ToGraphLocation(const engine::Graph& graph, const NetworkLocation& location,
                                                CurbApproach approach);

/// The other way round, for a place on an edge.
NetworkLocation LocationOn(const engine::Graph& graph, engine::EdgeId edge, double fraction, SideOfEdge side);

/// The direction in which an edge was drawn at some place, in radians clockwise from north.
double CourseAt(const engine::Graph& graph, engine::EdgeId edge, double fraction);

}  // namespace trellion
