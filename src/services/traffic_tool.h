#pragma once

#include "host/api/traffic.h"
#include "src/framework/tool_base.h"
#include "src/resources/traffic_texts.h"

namespace trellion {

/// What the two traffic tools share: their first four parameters, the provider service and the frame of a run.
class TrafficTool : public GPTQFunctionBase {
 public:
  enum SharedParameter { kProvider, kUserName, kPassword, kRegions, kFirstOwnParameter };

  static constexpr ParameterRow kProviderRow = Required(u"provider", text::kProvider, Type::String);
  static constexpr ParameterRow kUserNameRow = Required(u"user_name", text::kUserName, Type::String);
  static constexpr ParameterRow kPasswordRow = Required(u"password", text::kPassword, Type::Password);
  static constexpr ParameterRow kRegionsRow = Required(u"regions", text::kRegions, Type::String).List();
  static constexpr ParameterRow kSucceededRow = Derived(u"update_succeeded", text::kUpdateSucceeded, Type::Boolean);

  HRESULT get_ParameterList(GPParameters* parameters) override;
  HRESULT UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment, IGPMessages& messages) override;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 protected:
  struct Constants {
    StringView tool_name;
    ParameterTable rows;
    HRESULT (ITrafficProviderCatalog::*list_providers)(std::vector<TrafficProvider>*);
    /// While one of these is not validated, the values were given together with the provider and must not be reset.
    FixedList<std::int32_t, 5> inputs;
    std::int32_t succeeded;
    message::Code failure;
  };

  TrafficTool(IUnknown* outer, const ClassIdentity& identity, const Constants& constants);

  virtual HRESULT RunUpdate(const TrafficRequest& request, GPParameters& parameters, ITrackCancel* cancel,
                            IGPMessages& messages) = 0;

  /// The service is made on first use and kept.
  template <class Face>
  HRESULT GetTrafficService(ComPtr<Face>* face) {
    if (!service_) RETURN_IF_FAILED(Create(clsid::kTrafficProviderService, &service_));
    return Query(service_, face);
  }

  /// The provider that the parameters name; E_FAIL when it is not listed.
  HRESULT FindNamedProvider(const GPParameters& parameters, TrafficProvider* provider);
  bool HasUnvalidatedInputs(const GPParameters& parameters) const;
  /// Adapts the login and the regions to a provider that has just been chosen.
  HRESULT FollowProvider(GPParameters& parameters);

 private:
  HRESULT ListProviders(std::vector<TrafficProvider>* providers);
  HRESULT Update(GPParameters& parameters, ITrackCancel* cancel, IGPMessages& messages);

  const Constants& constants_;
  ComPtr<IUnknown> service_;
};

/// The requested regions as the provider spells them. E_FAIL when there are none, or one is empty or not offered.
HRESULT ValidateRegions(const StringArray& requested, const StringArray& offered, StringArray* regions);

}  // namespace trellion
