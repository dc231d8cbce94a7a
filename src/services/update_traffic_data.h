/*
 * Declares the traffic data tool, which supplies parameter defaults and the service call and
 * leaves the rest of a run to TrafficTool.
 */
#pragma once

#include "src/services/traffic_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Refreshes one provider's live and predicted speeds in a folder.
class GPTQUpdateTrafficData final : public TrafficTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQUpdateTrafficData", clsid::kGPTQUpdateTrafficData};
  explicit GPTQUpdateTrafficData(IUnknown* outer = nullptr) : TrafficTool(outer, kClass, kConstants) {}

  HRESULT UpdateParameters(GPParameters& parameters, IGPEnvironmentManager& environment) override;

 private:
  // The base holds a reference to this, so it needs static storage.
  static const Constants kConstants;

  HRESULT RunUpdate(const TrafficRequest& request, GPParameters& parameters, ITrackCancel* cancel,
                    IGPMessages& messages) override;
};

}  // namespace trellion
