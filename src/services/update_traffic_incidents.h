/*
 * Declares the traffic incidents tool, which adds an output description, time zone checks and an
 * edit session to the frame of TrafficTool.
 */
#pragma once

#include "src/services/traffic_tool.h"
#include "trellion/class_ids.h"

namespace trellion {

/// Refreshes one provider's traffic incidents in a feature class.
class GPTQUpdateTrafficIncidents final : public TrafficTool {
 public:
  static constexpr ClassIdentity kClass{u"GPTQUpdateTrafficIncidents", clsid::kGPTQUpdateTrafficIncidents};
  explicit GPTQUpdateTrafficIncidents(IUnknown* outer = nullptr) : TrafficTool(outer, kClass, kConstants) {}

  HRESULT UpdateParameters(GPParameters& parameters, IGPEnvironmentManager& environment) override;
  HRESULT UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment, IGPMessages& messages) override;

 private:
  // The base holds a reference to this, so it needs static storage.
  static const Constants kConstants;

  HRESULT RunUpdate(const TrafficRequest& request, GPParameters& parameters, ITrackCancel* cancel,
                    IGPMessages& messages) override;

  void ClearStaleTimeZoneField(GPParameters& parameters);
  // UpdateParameters calls this to describe the output, and OpenOrCreateIncidentsClass later takes
  // the fields of a new class from that description.
  HRESULT MakeIncidentsOutputValue(StringView path, const TrafficProviderID& provider, ComPtr<IGPValue>* value);
  HRESULT OpenOrCreateIncidentsClass(IDatasetContainer& location, const GPParameters& parameters,
                                     ComPtr<IFeatureClass>* incidents);
};

}  // namespace trellion
