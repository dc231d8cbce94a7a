#include "host/network/builder/turn_resolver.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "platform/format.h"

namespace trellion {
namespace {

/// 0 for a position within the edge.
double Gap(const engine::Edge& edge, double position) {
  return std::max({edge.from_position - position, position - edge.to_position, 0.0});
}

}  // namespace

std::optional<engine::TurnData> TurnResolver::Resolve(engine::FeatureRef feature, const TurnEdges& turn) const {
  const auto refuse = [&](const String& reason) {
    log_.Add(feature, reason + u", so the turn is left out. UpdateByGeometry sets a turn's edge fields from its line.");
    return std::nullopt;
  };
  if (turn.edges.size() < TurnDescription::kFewestEdges) return refuse(u"Fewer than two edges are named");

  engine::TurnData resolved{.feature = feature};
  for (std::size_t i = 0; i < turn.edges.size(); ++i) {
    const TurnEdge& reference = turn.edges[i];
    const Edges edges = EdgesOf(reference);
    if (edges.empty()) {
      return refuse(Format(u"Edge %d (class ID %d, object ID %d) is not in the network", i + 1, reference.class_id,
                           reference.object_id));
    }
    if (i == 0) {
      const auto gap = [&](const engine::Edge& edge) { return Gap(edge, reference.position); };
      const engine::EdgeId first = IdOf(*std::ranges::min_element(edges, {}, gap));
      resolved.arcs.push_back(turn.at_end_of_first ? Along(first) : Against(first));
    } else if (!Extend(resolved.arcs, edges, reference.position)) {
      return refuse(Format(u"Edge %d does not lead to edge %d", i, i + 1));
    }
  }
  return resolved;
}

TurnResolver::Edges TurnResolver::EdgesOf(const TurnEdge& reference) const {
  const auto source = std::ranges::find(definition_.sources, reference.class_id, &NetworkSource::class_id);
  if (source == definition_.sources.end()) return {};
  return std::ranges::equal_range(edges_, engine::FeatureRef{source->id, reference.object_id}, {},
                                  &engine::Edge::feature);
}

engine::JunctionId TurnResolver::Head(engine::Arc arc) const {
  const engine::Edge& edge = edges_[Index(EdgeOf(arc))];
  return IsAlong(arc) ? edge.to : edge.from;
}

/// Of the ways from the junction into `edges`, the one nearest to `position`. Both ways into a loop cover the same
/// positions, so there the nearer end decides.
std::optional<engine::Arc> TurnResolver::ArcLeaving(engine::JunctionId junction, Edges edges, double position) const {
  std::optional<engine::Arc> best;
  double best_gap = std::numeric_limits<double>::infinity();
  for (const engine::Edge& edge : edges) {
    if ((edge.from != junction && edge.to != junction) || Gap(edge, position) >= best_gap) continue;
    const bool along = edge.from == edge.to ? edge.FractionAt(position) <= 0.5 : edge.from == junction;
    best = along ? Along(IdOf(edge)) : Against(IdOf(edge));
    best_gap = Gap(edge, position);
  }
  return best;
}

std::optional<engine::Arc> TurnResolver::NextInFeature(engine::Arc arc) const {
  const engine::Edge& edge = edges_[Index(EdgeOf(arc))];
  if (&edge == (IsAlong(arc) ? &edges_.back() : &edges_.front())) return std::nullopt;
  const engine::Edge& next = *(IsAlong(arc) ? &edge + 1 : &edge - 1);
  if (next.feature != edge.feature || (IsAlong(arc) ? next.from : next.to) != Head(arc)) return std::nullopt;
  return IsAlong(arc) ? Along(IdOf(next)) : Against(IdOf(next));
}

/// A turn may name a feature once although the feature is split, so the last one is followed until it meets `edges`.
bool TurnResolver::Extend(std::vector<engine::Arc>& arcs, Edges edges, double position) const {
  const bool on_first_feature = arcs.size() == 1;
  while (true) {
    if (const std::optional<engine::Arc> leaving = ArcLeaving(Head(arcs.back()), edges, position)) {
      arcs.push_back(*leaving);
      return true;
    }
    const std::optional<engine::Arc> next = NextInFeature(arcs.back());
    if (!next) return false;
    if (on_first_feature) arcs.clear();
    arcs.push_back(*next);
  }
}

}  // namespace trellion
