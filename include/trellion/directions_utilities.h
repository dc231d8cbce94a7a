#pragma once

#include "host/api/gp_messages.h"
#include "host/api/network_definition.h"
#include "host/api/tables.h"
#include "platform/cancel.h"

namespace trellion {

/// The analysis has no routes: it has not been solved, or nothing was found.
inline constexpr HRESULT kNoRoutes = ResultCode(0x80045005);

/// Directions and route data for callers outside the tools. A face of `GPTQUtilities`. A layer is an analysis layer of
/// the map.
struct IGPTQDirectionsUtilitiesImpl : IUnknown {
  static constexpr Guid kIid = "34BFAA66-0177-483E-B95D-7CB90633A5B3"_guid;

  /// Each list starts with the network's default. Either may be left out; S_FALSE when both are.
  virtual HRESULT GetDirectionsLanguagesAndStyles(IDENetworkDataset* network, StringArray* languages,
                                                  StringArray* style_names) = 0;

  /// Makes a feature class, in place of any that is at `path`, for the directions of a route, closest-facility or
  /// vehicle routing layer. Unless `schema_only` is set it is filled, and a layer without a result is solved for that.
  /// No workspace has configuration keywords.
  virtual HRESULT WriteDirections(IUnknown* layer, StringView path, bool schema_only, StringView configuration_keyword,
                                  ITrackCancel* cancel, IGPMessages* messages, ComPtr<IFeatureClass>* directions) = 0;

  /// Saves a solved route or closest-facility layer as the zip file of docs/route-data.md. `travel_mode` is the mode's
  /// JSON text, and a null `reference` stands for the network's.
  virtual HRESULT WriteRouteData(IUnknown* layer, StringView path, bool overwrite, StringView travel_mode,
                                 ISpatialReference* reference, bool populate_directions, ITrackCancel* cancel,
                                 IGPMessages* messages) = 0;
};

}  // namespace trellion
