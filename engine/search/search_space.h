#pragma once

#include <span>
#include <vector>

#include "engine/search/cost_model.h"
#include "engine/search/turn_matcher.h"

namespace trellion::engine {

/// Whether travel leads away from the place where a search starts, or towards it.
enum class Travel { FromOrigin, ToOrigin };

/// A cost model laid out for searching, which takes one pass over the graph. Make one for each solve and share it among
/// the searches and their threads; it must not outlive the model.
///
/// A search always spreads outwards. When travel is towards its origin, it sees every street and turn mirrored.
class SearchSpace {
 public:
  explicit SearchSpace(const CostModel& model, Travel travel = Travel::FromOrigin);

  const CostModel& Model() const { return model_; }
  const Graph& Network() const { return model_.Network(); }
  bool IsMirrored() const { return mirrored_; }

  /// The travel that a search's stretch stands for.
  Stretch Travelled(const Stretch& searched) const { return mirrored_ ? searched.Reversed() : searched; }
  /// The arcs by which a search may leave or reach a location on an edge.
  std::vector<Arc> ArcsThrough(const Location& location) const;

  /// Parallel to `Graph::Links`.
  std::span<const double> LinkWeights() const { return link_weights_; }
  double JunctionWeight(JunctionId junction) const {
    return junction_weights_.empty() ? 0 : junction_weights_[Index(junction)];
  }
  const TurnMatcher& Turns() const { return turns_; }
  bool AllowsUTurn(JunctionId junction) const;

 private:
  void WeighLinks();
  void WeighJunctions();
  void PriceTurns();

  const CostModel& model_;
  bool mirrored_;
  std::vector<double> link_weights_;
  std::vector<double> junction_weights_;
  TurnMatcher turns_;
};

}  // namespace trellion::engine
