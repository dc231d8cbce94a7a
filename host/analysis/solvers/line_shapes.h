#pragma once

#include <span>

#include "engine/search/location.h"
#include "engine/search/reach.h"
#include "host/analysis/solvers/solve_network.h"
#include "host/analysis/solvers/solved_route.h"
#include "host/api/shape.h"

namespace trellion {

// All shapes are in the network's spatial reference. A line that goes nowhere has two equal vertices.

/// The streets that stretches run along; empty for no stretches.
Shape StreetLine(const engine::Graph& graph, std::span<const engine::Stretch> stretches);

/// Drops the vertices that the solver's simplification tolerance lets go.
void Simplify(const SolveNetwork& network, Shape& line);

/// How far the solver's simplification tolerance lets a line stray, in the units of its coordinates; 0 for not at all.
double SimplificationTolerance(const SolveNetwork& network);
/// With a tolerance from `SimplificationTolerance`; on any thread.
void Simplify(Shape& line, double tolerance);

/// A trip's line: straight from `from` to `to` when it has no path, else along the streets. It touches no host object.
Shape TripLine(const engine::Graph& graph, const Coordinate& from, const Coordinate& to,
               std::span<const engine::Stretch> path, double tolerance);

/// Measures are the impedance from the origin. `tolerance` is that of `SimplificationTolerance`. It touches no host
/// object, so threads may share the graph.
Shape ReachLine(const engine::Graph& graph, const engine::ReachedStretch& reached, LineShapeCode code, double tolerance);

/// Empty for `LineShapeCode::None`. Measures are the impedance from the start of the route.
Shape RouteLine(const SolveNetwork& network, const SolvedRoute& route, LineShapeCode code);

}  // namespace trellion
