#pragma once

#include <limits>
#include <vector>

#include "engine/graph/elements.h"
#include "engine/search/location.h"

namespace trellion::engine {

/// The weight of what cannot be travelled, and the cutoff that cuts nothing off.
inline constexpr double kUnreachable = std::numeric_limits<double>::infinity();

/// Where a vehicle may go back along the edge it came by. A dead end has one edge, an intersection three or more.
enum class UTurns { Anywhere, AtDeadEnds, AtDeadEndsAndIntersections, Never };

struct Restriction {
  AttributeValues applies;
  /// Negative to prohibit. Otherwise it scales the impedance when paths are compared, but not in their totals: above 1
  /// to avoid, below 1 to prefer.
  double usage = -1;
};

struct BarrierEffect {
  enum class Kind { Block, Add, Scale };

  Kind kind = Kind::Block;
  /// What is added, or the factor, for each of `TravelRules::costs`. One that is missing or negative changes nothing.
  std::vector<double> amounts = {};
};

/// A barrier between two fractions of an edge, which are equal for a point. An added cost is spread over the range. A
/// trip that starts or ends exactly at a point barrier does not pass it.
struct EdgeBarrier {
  EdgeId edge{};
  double from = 0;
  double to = 1;
  Heading heading = Heading::Either;
  BarrierEffect effect = {};
};

struct JunctionBarrier {
  JunctionId junction{};
  BarrierEffect effect = {};
};

/// All that decides which way is best and what it costs. The columns are views: of the graph's attributes, or of values
/// that the caller worked out and keeps alive.
struct TravelRules {
  /// The impedance, then the attributes that are only added up. An element with a negative impedance is closed.
  std::vector<AttributeValues> costs;
  std::vector<Restriction> restrictions;
  UTurns u_turns = UTurns::Anywhere;
  std::vector<EdgeBarrier> edge_barriers;
  std::vector<JunctionBarrier> junction_barriers;
};

}  // namespace trellion::engine
