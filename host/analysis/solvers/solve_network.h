#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/search/cost_model.h"
#include "host/analysis/solvers/barrier_rows.h"
#include "host/analysis/solvers/solve.h"
#include "host/analysis/solvers/time_zones.h"
#include "host/api/solver_settings.h"
#include "host/network/built_network.h"

namespace trellion {

/// A cost model, with the values that it looks at.
struct Costs {
  StringArray attributes;  ///< In the order of the model's totals.
  std::vector<AttributeColumns> columns;
  std::optional<engine::CostModel> model;
};

/// Whether a solve works out times of arrival, and so needs a time attribute even when it reports none.
enum class Timing { Untimed, Timed };

/// The network as one solve sees it: under the solver's settings and the analysis's barriers. It never changes, and a
/// result keeps it for as long as directions or traversed elements may be asked for.
class SolveNetwork {
 public:
  static HRESULT Open(const SolveRequest& request, Timing timing, std::shared_ptr<const SolveNetwork>* network);

  INetworkDataset& Dataset() const { return *dataset_; }
  const BuiltNetwork& Built() const { return *built_; }
  const NetworkDefinition& Definition() const { return built_->Definition(); }
  const engine::Graph& Graph() const { return built_->Graph(); }
  ISpatialReference* SpatialReference() const { return reference_.Get(); }
  const SolverSettings& Settings() const { return settings_; }

  const engine::CostModel& Model() const { return *costs_.model; }
  /// What the model's totals stand for: the reported attributes, and after them perhaps the clock's.
  const StringArray& CostAttributes() const { return costs_.attributes; }
  /// The same restrictions and barriers with other cost attributes.
  HRESULT CostsOf(StringArray attributes, Costs* costs) const;

  /// For a timed solve, the place among the totals of the attribute that times go by; none when the network has none.
  std::optional<std::size_t> ClockCost() const { return clock_cost_; }
  /// The minutes in one unit of that attribute.
  double MinutesPerClockUnit() const;
  /// Loaded for a timed solve only.
  const TimeZones& Zones() const { return zones_; }

  /// Picks the amounts of `attributes` out of amounts that are listed for every attribute of the network.
  std::vector<double> Select(const AttributeAmounts& amounts, std::span<const String> attributes) const;

 private:
  HRESULT Load(const SolveRequest& request, Timing timing);

  ComPtr<INetworkDataset> dataset_;
  ComPtr<ISpatialReference> reference_;
  std::shared_ptr<const BuiltNetwork> built_;
  SolverSettings settings_;
  BarrierRows barriers_;
  Costs costs_;
  std::optional<std::size_t> clock_cost_;
  TimeZones zones_;
};

}  // namespace trellion
