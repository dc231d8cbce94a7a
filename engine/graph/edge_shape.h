#pragma once

#include <vector>

#include "engine/graph/graph.h"

namespace trellion::engine {

/// Measures on the ground near one point: in metres in a geographic graph, otherwise in the unit of the coordinates.
class LocalPlane {
 public:
  LocalPlane(const Graph& graph, Point origin);

  /// How far east and north of the origin the point lies.
  Point Offset(Point point) const { return {(point.x - origin_.x) * x_scale_, (point.y - origin_.y) * y_scale_}; }

 private:
  Point origin_;
  double x_scale_ = 1;
  double y_scale_ = 1;
};

/// The vertex `share` of the way from one to the other; exactly an end at 0 and 1.
Vertex Between(const Vertex& from, const Vertex& to, double share);

/// The level distance between two near points, in the unit of `LocalPlane`.
double GroundDistance(const Graph& graph, Point from, Point to);

/// The level length of an edge, in the unit of `LocalPlane`. A "fraction" of an edge is a share of this length, counted
/// in the digitized direction.
double EdgeLength(const Graph& graph, EdgeId edge);

Vertex PointOnEdge(const Graph& graph, EdgeId edge, double fraction);

/// Adds the shape of an edge between two fractions to `line`, backwards when `from > to`. A vertex equal to the one
/// before it is left out.
void AppendEdgeShape(const Graph& graph, EdgeId edge, double from, double to, std::vector<Vertex>& line);

}  // namespace trellion::engine
