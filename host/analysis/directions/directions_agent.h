/*
 * Declares the COM object that holds one set of directions settings and narrates routes with it.
 * Settings returns a reference to that very set, so a change made through it applies to the next
 * Generate.
 */
#pragma once

#include "host/api/directions.h"
#include "platform/object.h"

namespace trellion {

class DirectionsAgent final : public ComObject<IDirectionsAgent> {
 public:
  void Initialize(const NetworkDefinition& network) override;

  DirectionsSettings& Settings() override { return settings_; }
  // Lists languages without a region, as SetLanguage cuts the region off before it compares.
  StringArray SupportedLanguages() const override { return {u"en"}; }
  StringArray StyleNames() const override;
  HRESULT SetLanguage(StringView language) override;
  HRESULT SetStyleName(StringView style_name) override;

  HRESULT Generate(INetworkContext& context, std::span<const ObjectId> routes, ITrackCancel* cancel,
                   std::vector<RouteDirections>* directions) override;
  HRESULT GenerateDocument(INetworkContext& context, std::span<const ObjectId> routes, ITrackCancel* cancel,
                           std::string* xml) override;

 private:
  DirectionsSettings settings_;
};

}  // namespace trellion
