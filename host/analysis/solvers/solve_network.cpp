/*
 * Assembles the network for one solve: the built graph, the barriers, the cost model and, for a
 * timed solve, the time zones. Open hands the object out only once Load has succeeded, and as a
 * pointer to const. Load settles the list of cost attributes and gives it to CostsOf, which can be
 * called again for other lists.
 */
#include "host/analysis/solvers/solve_network.h"

#include <algorithm>
#include <utility>

#include "host/analysis/solver_rules.h"
#include "host/api/network_dataset.h"

namespace trellion {

HRESULT SolveNetwork::Open(const SolveRequest& request, Timing timing, std::shared_ptr<const SolveNetwork>* network) {
  const auto opened = std::make_shared<SolveNetwork>();
  RETURN_IF_FAILED(opened->Load(request, timing));
  return Return(network, opened);
}

HRESULT SolveNetwork::Load(const SolveRequest& request, Timing timing) {
  dataset_ = &request.network;
  reference_ = dataset_->SpatialReference();
  settings_ = request.settings;
  RETURN_IF_FAILED(BuiltNetwork::Open(*dataset_, &built_));
  RETURN_IF_FAILED(ReadBarriers(request, *built_, &barriers_));

  StringArray attributes = settings_.ReportedAttributes();
  if (const String clock = settings_.ClockAttribute(Definition()); timing == Timing::Timed && !clock.empty()) {
    const auto is_clock = [&clock](const String& name) { return EqualsIgnoringCase(name, clock); };
    // Where the clock is not reported, this is the size of the list, which is just where push_back
    // then puts it: with {Length} and the clock Minutes it is 1. It is an index into the main
    // costs_, not into those that CostsOf makes for another list.
    clock_cost_ = std::ranges::find_if(attributes, is_clock) - attributes.begin();
    if (clock_cost_ == attributes.size()) attributes.push_back(clock);
    RETURN_IF_FAILED(zones_.Load(*dataset_, built_));
  }
  return CostsOf(std::move(attributes), &costs_);
}

double SolveNetwork::MinutesPerClockUnit() const {
  // A clock in hours gives 60; without a clock, 1 still lets callers multiply and divide.
  if (!clock_cost_) return 1;
  return ConvertUnits(1, Definition().FindAttribute(CostAttributes()[*clock_cost_])->units, NetworkUnits::Minutes);
}

HRESULT SolveNetwork::CostsOf(StringArray attributes, Costs* costs) const {
  SolverRules made;
  RETURN_IF_FAILED(MakeSolverRules(*built_, settings_, attributes, &made));
  engine::TravelRules& rules = made.rules;
  rules.edge_barriers = barriers_.on_edges;
  rules.junction_barriers = barriers_.on_junctions;
  // The barriers list amounts for every attribute of the network, the model just for its own. The
  // copies in rules are cut down, so barriers_ stays whole for the next call.
  for (auto& barrier : rules.edge_barriers) barrier.effect.amounts = Select(barrier.effect.amounts, attributes);
  for (auto& barrier : rules.junction_barriers) barrier.effect.amounts = Select(barrier.effect.amounts, attributes);

  costs->attributes = std::move(attributes);
  costs->columns = std::move(made.columns);
  costs->model.emplace(Graph(), std::move(rules));
  return S_OK;
}

std::vector<double> SolveNetwork::Select(const AttributeAmounts& amounts, std::span<const String> attributes) const {
  // Empty amounts give all zeros. Amounts {5, 0, 2} with attributes whose IDs are 2 and 0 give {2,
  // 5}.
  std::vector<double> selected(attributes.size());
  for (std::size_t i = 0; i < selected.size() && !amounts.empty(); ++i)
    selected[i] = amounts[static_cast<std::size_t>(Definition().AttributeId(attributes[i]))];
  return selected;
}

}  // namespace trellion
