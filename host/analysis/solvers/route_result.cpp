#include "host/analysis/solvers/route_result.h"

#include <utility>

#include "host/analysis/solvers/traversal_tables.h"

namespace trellion {
namespace {

class RouteResult final : public Implements<TraversableResult, ISolvedRoutes> {
 public:
  RouteResult(std::shared_ptr<const SolveNetwork> network, std::vector<SolvedRoute> routes)
      : Implements(std::move(network)), routes_(std::move(routes)) {}

  const SolveNetwork& Network() const override { return SolvedOn(); }
  const std::vector<SolvedRoute>& Routes() const override { return routes_; }
  bool HasElements() const override { return !routes_.empty(); }

 private:
  HRESULT Traverse(TraversalTables& tables, ITrackCancel* cancel) const override {
    for (const SolvedRoute& route : routes_) {
      if (IsCancelled(cancel)) return E_ABORT;
      tables.StartRoute(route.id);
      engine::Totals sum(Network().CostAttributes().size());
      for (const Visit& visit : route.visits) {
        for (const engine::PathStep& step : Network().Model().Itemize(visit.path)) {
          engine::Add(step.amounts, sum);
          RETURN_IF_FAILED(tables.Add(step, sum));
        }
        sum = visit.cumulative;
        RETURN_IF_FAILED(tables.Add(visit.site, Network().Select(visit.site.amounts, Network().CostAttributes()), sum));
      }
    }
    return S_OK;
  }

  std::vector<SolvedRoute> routes_;
};

}  // namespace

ComPtr<IAnalysisResult> MakeRouteResult(std::shared_ptr<const SolveNetwork> network, std::vector<SolvedRoute> routes) {
  return MakeObject<RouteResult>(std::move(network), std::move(routes));
}

}  // namespace trellion
