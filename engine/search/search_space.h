#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/search/cost_model.h"
#include "engine/search/turn_matcher.h"

namespace trellion::engine {

/// Whether travel leads away from the place where a search starts, or towards it.
enum class Travel { FromOrigin, ToOrigin };

/// A cost model laid out for searching. Make one for each solve and share it among the searches and their threads; it
/// must not outlive the model. Streets are weighed as the searches first leave their junctions, since most searches
/// leave only a few of them, and weighing them all would read most of a large graph file.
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

  /// Parallel to `Graph::LinksFrom(junction)`. A junction's first weight is stored last, so a search that finds it
  /// weighed finds them all weighed, at no cost beyond the read that it makes anyway.
  const double* LinkWeightsFrom(JunctionId junction) const {
    double* const weights = link_weights_.get() + Network().FirstLink(junction);
    if (std::isnan(std::atomic_ref<double>(*weights).load(std::memory_order_acquire))) WeighLinksFrom(junction);
    return weights;
  }
  /// Where the weights of the links from a junction will be, weighed or not, for the cache to fetch ahead.
  const double* LinkWeightsPlace(JunctionId junction) const {
    return link_weights_.get() + Network().FirstLink(junction);
  }
  double JunctionWeight(JunctionId junction) const {
    return junction_weights_.empty() ? 0 : junction_weights_[Index(junction)];
  }
  const TurnMatcher& Turns() const { return turns_; }
  bool AllowsUTurn(JunctionId junction) const;

 private:
  enum : std::uint8_t { kUnweighed, kWeighing, kWeighed };

  void WeighLinksFrom(JunctionId junction) const;
  void WeighJunctions();
  void PriceTurns();

  const CostModel& model_;
  bool mirrored_;
  std::vector<bool> has_barrier_;
  /// Not a number until weighed, and written once for each junction, by the thread that moves it from unweighed to
  /// weighing. One more than there are links, for a last junction that has none.
  std::unique_ptr<double[]> link_weights_;
  std::unique_ptr<std::atomic<std::uint8_t>[]> weighed_;
  std::vector<double> junction_weights_;
  TurnMatcher turns_;
};

}  // namespace trellion::engine
