#include "engine/graph/line_match.h"

#include <algorithm>

#include "engine/graph/edge_shape.h"

namespace trellion::engine {
namespace {

using Run = LineMatch::Run;

/// Between two vertices: how many edges may be passed over, and how many times longer than the line they may be.
constexpr int kMostEdgesPassedOver = 3;
constexpr double kLongestDetour = 1.5;
/// Edges count as equally near within this share of the radius.
constexpr double kNearlyAsNear = 0.002;
/// What each edge adds to a chain's length, as a share of the radius, so that none is taken that is only touched.
constexpr double kPriceOfAnEdge = 0.01;

/// One way to follow the line so far.
struct Chain {
  std::vector<Run> runs;
  double length = 0;
};

/// What may still be passed over.
struct Allowance {
  int edges = 0;
  double length = 0;
};

class LineMatcher {
 public:
  LineMatcher(const Graph& graph, const SpatialQueries& queries, double radius)
      : graph_(graph), queries_(queries), radius_(radius) {}

  LineMatch Match(std::span<const Point> line) const {
    std::vector<Chain> chains;
    for (std::size_t vertex = 0; vertex < line.size(); ++vertex) {
      const std::vector<Run> places = PlacesOf(line[vertex], Slack(line, vertex));
      if (places.empty()) return {{}, LineMatch::Problem::OffTheNetwork, vertex};
      std::vector<Chain> longer;
      for (const Run& place : places) {
        std::optional<Chain> best;
        if (vertex == 0) best = Chain{{place}};
        for (const Chain& chain : chains) {
          const double straight = GroundDistance(graph_, line[vertex - 1], line[vertex]);
          Extend(chain, place, {kMostEdgesPassedOver, kLongestDetour * straight}, best);
        }
        if (best) longer.push_back(std::move(*best));
      }
      if (longer.empty()) return {{}, LineMatch::Problem::NotConnected, vertex};
      chains = std::move(longer);
    }
    return chains.empty() ? LineMatch{} : LineMatch{std::ranges::min_element(chains, {}, &Chain::length)->runs};
  }

 private:
  /// How much further off than the nearest edge another may be. The ends of a line tell its first and last edge, so
  /// they are never taken for the vertex next to them, however short the step is.
  double Slack(std::span<const Point> line, std::size_t vertex) const {
    const double usual = kNearlyAsNear * radius_;
    if (line.size() < 2 || (vertex > 0 && vertex + 1 < line.size())) return usual;
    const double step = GroundDistance(graph_, line[vertex], line[vertex == 0 ? 1 : vertex - 1]);
    return step > 0 ? std::min(usual, step / 10) : usual;
  }

  /// Runs of no length: the point on each of the nearest edges, in both directions.
  std::vector<Run> PlacesOf(Point point, double slack) const {
    const std::optional<EdgeHit> nearest = queries_.NearestEdge({point, radius_});
    if (!nearest) return {};
    std::vector<EdgeHit> hits;
    queries_.NearestEdge({point, nearest->distance + slack}, [&](const EdgeHit& hit) {
      hits.push_back(hit);
      return false;
    });

    std::vector<Run> places;
    const auto add = [&](EdgeId edge, double fraction) {
      places.push_back({Along(edge), fraction, fraction});
      places.push_back({Against(edge), 1 - fraction, 1 - fraction});
    };
    for (const EdgeHit& hit : hits) {
      add(hit.edge, hit.fraction);
      // The one junction of a loop is both its ends.
      const bool is_loop = graph_.Tail(Along(hit.edge)) == graph_.Head(Along(hit.edge));
      if (is_loop && (hit.fraction == 0 || hit.fraction == 1)) add(hit.edge, 1 - hit.fraction);
    }
    return places;
  }

  /// Continues the chain's last run to a share of its arc.
  void Advance(Chain& chain, double share) const {
    Run& run = chain.runs.back();
    chain.length += (share - run.to) * EdgeLength(graph_, EdgeOf(run.arc));
    run.to = share;
  }

  /// Keeps in `best` the shortest continuation of `chain` to `place`.
  void Extend(Chain chain, const Run& place, Allowance allowance, std::optional<Chain>& best) const {
    if (best && chain.length >= best->length) return;
    if (chain.runs.back().arc == place.arc && chain.runs.back().to <= place.to) {
      Advance(chain, place.to);
      if (!best || chain.length < best->length) best = std::move(chain);
      return;
    }
    Advance(chain, 1);
    chain.length += kPriceOfAnEdge * radius_;
    const JunctionId junction = graph_.Head(chain.runs.back().arc);
    chain.runs.emplace_back();
    for (const Link& link : graph_.LinksFrom(junction)) {
      chain.runs.back() = {link.arc, 0, 0};
      const Allowance left{allowance.edges - 1, allowance.length - EdgeLength(graph_, EdgeOf(link.arc))};
      if (link.arc == place.arc || (left.edges >= 0 && left.length >= 0)) Extend(chain, place, left, best);
    }
  }

  const Graph& graph_;
  const SpatialQueries& queries_;
  double radius_;
};

}  // namespace

LineMatch MatchLine(const Graph& graph, const SpatialQueries& queries, std::span<const Point> line, double radius) {
  return LineMatcher(graph, queries, radius).Match(line);
}

}  // namespace trellion::engine
