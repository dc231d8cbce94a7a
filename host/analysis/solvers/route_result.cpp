/*
 * Keeps solved routes in packed form and plays them back as traversal rows. PackedRoutes splits a
 * route into an outline and its packed paths, and Route joins the two again. Traverse unpacks one
 * route at a time, so the full paths of all routes are never in memory together on its account.
 */
#include "host/analysis/solvers/route_result.h"

#include <utility>

#include "host/analysis/solvers/traversal_tables.h"

namespace trellion {
namespace {

class RouteResult final : public Implements<TraversableResult, ISolvedRoutes> {
 public:
  RouteResult(std::shared_ptr<const SolveNetwork> network, PackedRoutes routes)
      : Implements(std::move(network)), routes_(std::move(routes)) {}

  const SolveNetwork& Network() const override { return SolvedOn(); }
  const PackedRoutes& Routes() const override { return routes_; }
  bool HasElements() const override { return routes_.Count() > 0; }

 private:
  HRESULT Traverse(TraversalTables& tables, ITrackCancel* cancel) const override {
    for (std::size_t index = 0; index < routes_.Count(); ++index) {
      if (IsCancelled(cancel)) return E_ABORT;
      const SolvedRoute route = routes_.Route(index);
      tables.StartRoute(route.id);
      engine::Totals sum(Network().CostAttributes().size());
      for (const Visit& visit : route.visits) {
        for (const engine::PathStep& step : Network().Model().Itemize(visit.path)) {
          engine::Add(step.amounts, sum);
          RETURN_IF_FAILED(tables.Add(step, sum));
        }
        // The schedule's figure replaces the sum of the steps, so the next leg starts from what
        // the stop's own row shows.
        sum = visit.cumulative;
        RETURN_IF_FAILED(tables.Add(visit.site, Network().Select(visit.site.amounts, Network().CostAttributes()), sum));
      }
    }
    return S_OK;
  }

  PackedRoutes routes_;
};

}  // namespace

PackedRoutes::PackedRoutes(std::vector<SolvedRoute> routes) {
  for (SolvedRoute& route : routes) Add(std::move(route));
}

void PackedRoutes::Add(SolvedRoute route) {
  // This has to be noted before the paths are added. After routes of 3 and 2 visits it holds 0 and
  // 3, so visit 1 of the second route has paths_[4].
  first_path_.push_back(paths_.size());
  // The exchange leaves an empty path in the visit, so the outline carries no unpacked copy.
  for (Visit& visit : route.visits) paths_.emplace_back(std::exchange(visit.path, {}));
  outlines_.push_back(std::move(route));
}

SolvedRoute PackedRoutes::Route(std::size_t index) const {
  SolvedRoute route = outlines_[index];
  for (std::size_t visit = 0; visit < route.visits.size(); ++visit)
    route.visits[visit].path = paths_[first_path_[index] + visit].Unpack();
  return route;
}

ComPtr<IAnalysisResult> MakeRouteResult(std::shared_ptr<const SolveNetwork> network, PackedRoutes routes) {
  return MakeObject<RouteResult>(std::move(network), std::move(routes));
}

}  // namespace trellion
