#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/search/travel_rules.h"

namespace trellion::engine {

/// The barriers of one analysis, by element. `cost` is a place in `TravelRules::costs`.
class Barriers {
 public:
  Barriers(std::vector<EdgeBarrier> on_edges, std::vector<JunctionBarrier> on_junctions);

  std::span<const EdgeBarrier> OnEdges() const { return on_edges_; }
  bool AnyOnJunctions() const { return !on_junctions_.empty(); }

  bool Block(const Stretch& stretch) const;
  bool Block(JunctionId junction) const;

  /// The cost of a stretch, given that of its whole arc without barriers.
  double Amount(std::size_t cost, const Stretch& stretch, double whole_arc) const;
  double Amount(std::size_t cost, JunctionId junction, double plain) const;

  /// Puts in `breaks` the stretch's ends and the barriers' ends between them, in the order of travel. Between two,
  /// cost grows evenly.
  void Breaks(const Stretch& stretch, std::vector<double>& breaks) const;

 private:
  std::span<const EdgeBarrier> On(Arc arc) const;
  std::span<const JunctionBarrier> On(JunctionId junction) const;

  std::vector<EdgeBarrier> on_edges_;
  std::vector<JunctionBarrier> on_junctions_;
};

}  // namespace trellion::engine
