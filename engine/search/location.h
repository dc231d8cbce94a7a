#pragma once

#include <optional>
#include <vector>

#include "engine/graph/elements.h"

namespace trellion::engine {

/// The directions of travel along an edge that something applies to.
enum class Heading { Either, Along, Against };

constexpr bool Admits(Heading heading, Arc arc) {
  return heading == Heading::Either || (heading == Heading::Along) == IsAlong(arc);
}

/// Where a trip starts or ends: at a junction, or part-way along an edge.
struct Location {
  static Location At(JunctionId junction) { return {junction}; }
  static Location On(EdgeId edge, double fraction, Heading heading = Heading::Either) {
    return {std::nullopt, edge, fraction, heading};
  }

  std::optional<JunctionId> junction;  ///< When set, the other members mean nothing.
  EdgeId edge{};
  double fraction = 0;
  Heading heading = Heading::Either;  ///< How a vehicle must be heading here, to have the curb on the wanted side.
};

/// Travel along part of an edge. `from` and `to` are fractions of the edge, so they fall when the arc runs against it.
struct Stretch {
  static Stretch Whole(Arc arc) { return IsAlong(arc) ? Stretch{arc, 0, 1} : Stretch{arc, 1, 0}; }
  Stretch Reversed() const { return {Reverse(arc), to, from}; }

  Arc arc{};
  double from = 0;
  double to = 0;
};

/// Stretches in the order of travel. Empty for a trip from a junction to itself.
using Path = std::vector<Stretch>;

/// One amount for each of `TravelRules::costs`, so the impedance comes first.
using Totals = std::vector<double>;

inline void Add(const Totals& amounts, Totals& sum) {
  for (std::size_t i = 0; i < amounts.size(); ++i) sum[i] += amounts[i];
}

}  // namespace trellion::engine
