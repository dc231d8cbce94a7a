#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/search/location.h"

namespace trellion::engine {

/// A piece of an edge within reach of an origin, over which every total grows evenly.
struct ReachedStretch {
  /// Leads away from the origin, whichever way travel goes.
  Stretch stretch;
  Totals at_start;
  Totals at_end;
  /// For the caller to tell origins apart.
  std::size_t origin = 0;
  /// What paths are compared by at either end, which grows evenly too. It differs from the impedance only where
  /// restrictions are avoided or preferred.
  double weight_at_start = 0;
  double weight_at_end = 0;

  /// The piece between two fractions of the edge, given in either order.
  ReachedStretch Between(double one, double other) const;
  /// The piece whose impedance lies above `lower` and up to `upper`, if it has any length.
  std::optional<ReachedStretch> Within(double lower, double upper) const;
};

/// Cuts away overlaps, so that each point of an edge stays only in the stretch that reaches it at the least weight (of
/// equals, the first). The result is ordered by edge and along it. Given the reach of several origins, it divides the
/// streets among them. Many stretches are divided on all cores.
std::vector<ReachedStretch> KeepCheapest(std::vector<ReachedStretch> stretches);
/// The same for the stretches of several lists, as if they were one after another in one.
std::vector<ReachedStretch> KeepCheapest(std::vector<std::vector<ReachedStretch>> lists);
/// The same for the stretches of one edge, which it uses up.
void KeepCheapestOfEdge(std::span<ReachedStretch> rivals, std::vector<ReachedStretch>& kept);

}  // namespace trellion::engine
