/*
 * Declares the locator, whose members are all filled by Bind and then only read by the searches.
 * Binding again replaces the targets and radii.
 */
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "host/analysis/point_finder.h"
#include "host/analysis/solver_rules.h"
#include "host/api/locator.h"
#include "platform/object.h"

namespace trellion {

class NetworkLocator final : public ComObject<INetworkLocator> {
 public:
  HRESULT Bind(INetworkDataset& network, const LocatorSettings& settings, const SolverSettings* restrictions) override;
  HRESULT Locate(const IGeometry& point, const LocateHints& hints, LocatedPoint* located) override;
  HRESULT LocateRanges(const IGeometry& shape, LocationRanges* ranges) override;
  std::optional<Coordinate> PointAt(const NetworkLocation& location, double offset_in_meters) override;

 private:
  HRESULT AddTarget(INetworkDataset& network, const LocatorAgent& agent);
  LocatedPoint Find(engine::Probe probe, const LocateHints& hints) const;
  /// What one of the engine's units of distance measures.
  double MetersPerGraphUnit() const;

  // Null until Bind has opened a network; the public searches test it first.
  std::shared_ptr<const BuiltNetwork> network_;
  ComPtr<ISpatialReference> reference_;
  // In the order of the agents, which is their priority when find_closest_ is false. Agents that
  // do not snap are left out.
  std::vector<SnapTarget> targets_;
  bool find_closest_ = true;
  std::vector<double> radii_;  ///< Tried in turn.
  SolverRules rules_;
  // Set only if restrictions were given and the settings exclude restricted elements.
  std::optional<engine::CostModel> costs_;
};

}  // namespace trellion
