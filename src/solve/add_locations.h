#pragma once

#include <vector>

#include "host/api/class_loader.h"
#include "src/solve/layer_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Loads rows into an input class of an analysis layer, and places them on the network.
class GPTQAddLocations final : public LayerTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQAddLocations", clsid::kGPTQAddLocations};
  explicit GPTQAddLocations(IUnknown* outer = nullptr);

  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 private:
  enum Parameter {
    kSubLayer = kLayer + 1,
    kInput,
    kMappings,
    kTolerance,
    kSortField,
    kCriteria,
    kMatchType,
    kAppend,
    kSnap,
    kSnapOffset,
    kExcludeRestricted,
    kQueries,
    kOutput,
  };

  class Validation;
  class Load;

  /// Applies the two search tables to the agents, which are all that an unbound locator is. A failure marks the
  /// criteria.
  HRESULT CreateLocatorFromAgents(const GPParameters& parameters, IDENetworkDataset& network,
                                  std::vector<LocatorAgent>& agents, IGPMessages& messages);
};

}  // namespace trellion
