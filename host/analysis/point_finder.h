#pragma once

#include <optional>
#include <span>
#include <vector>

#include "engine/graph/spatial_queries.h"
#include "engine/search/cost_model.h"
#include "host/api/locator.h"
#include "host/api/tables.h"

namespace trellion {

/// The features of one source that take locations.
struct SnapTarget {
  std::int32_t source_id = 0;
  bool is_junction = false;
  SnapType snap = SnapType::Shape;
  std::optional<std::vector<ObjectId>> only = {};  ///< In ascending order.

  bool Takes(engine::FeatureRef feature) const;
};

/// One search for the place that is nearest to a point.
class PointFinder {
 public:
  /// `costs` tells what is closed, and may be null.
  PointFinder(const engine::Graph& graph, const engine::CostModel* costs, const engine::Probe& probe,
              const LocateHints& hints);

  /// Looks no farther than the probe's radius, nor than what an earlier call has found.
  void Search(std::span<const SnapTarget> targets);
  /// Unlocated when nothing was found. The distance is left to the caller.
  LocatedPoint Best() const;

 private:
  void SearchShapes(std::span<const SnapTarget> targets);
  void SearchMiddlesAndEnds(const SnapTarget& target);
  void SearchJunctions(std::span<const SnapTarget> targets);

  bool Suits(const engine::EdgeHit& hit);
  bool MatchesBearing(const engine::EdgeHit& hit) const;
  bool IsOpen(const engine::Location& location) const { return !costs_ || costs_->IsOpen(location); }
  void Keep(const engine::EdgeHit& hit);

  const engine::Graph& graph_;
  const engine::SpatialQueries queries_;
  const engine::CostModel* costs_;
  const LocateHints hints_;
  engine::Probe probe_;  ///< Its radius shrinks to the distance of the best place.
  LocatedPoint best_;
  double nearest_closed_ = engine::kUnreachable;
};

}  // namespace trellion
