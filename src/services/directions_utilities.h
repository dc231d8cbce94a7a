#pragma once

#include "src/framework/utilities.h"
#include "trellion/directions_utilities.h"

namespace trellion {

/// `GPTQUtilities` as it is registered: with the services that the framework itself has no need of.
class GPTQDirectionsUtilities final : public Implements<GPTQUtilities, IGPTQDirectionsUtilitiesImpl> {
 public:
  using Implements::Implements;

  HRESULT GetDirectionsLanguagesAndStyles(IDENetworkDataset* network, StringArray* languages,
                                          StringArray* style_names) override;
  HRESULT WriteDirections(IUnknown* layer, StringView path, bool schema_only, StringView configuration_keyword,
                          ITrackCancel* cancel, IGPMessages* messages, ComPtr<IFeatureClass>* directions) override;
  HRESULT WriteRouteData(IUnknown* layer, StringView path, bool overwrite, StringView travel_mode,
                         ISpatialReference* reference, bool populate_directions, ITrackCancel* cancel,
                         IGPMessages* messages) override;
};

}  // namespace trellion
