#pragma once

#include <cstdint>
#include <optional>

#include "host/api/analysis_layer.h"
#include "src/framework/common_solver_parameters.h"
#include "src/framework/service_source.h"
#include "src/framework/tool_base.h"

namespace trellion {

/// What tells one make-layer tool from another, beside its own parameters.
struct MakeLayerConstants {
  StringView tool_name;
  ParameterTable rows;  ///< The data source, the layer's name, and last of all the derived layer.
  Guid solver_class;
  CommonSolverParameters common;     ///< The newer tools are those with a travel mode.
  std::int32_t date = kNoParameter;  ///< Is checked for its range.
  bool resets_hierarchy = true;      ///< Whether a new network brings its own default for the hierarchy switch.
  RoutingServiceNames service = {};  ///< Of the newer tools.
};

/// The base of the tools that make analysis layers. Each update puts the parameters on a new solver and context, which
/// `Execute` turns into the layer. The older tools take each travel setting as a parameter of its own; the newer ones
/// take a travel mode, and a routing service in place of a network.
class MakeLayerTool : public GPTQFunctionBase {
 public:
  MakeLayerTool(IUnknown* outer, const ClassIdentity& identity, const MakeLayerConstants& constants);

  HRESULT UpdateParameters(GPParameters& parameters, IGPEnvironmentManager& environment) final;
  HRESULT UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment, IGPMessages& messages) final;
  HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                  IGPMessages& messages) override;

 protected:
  static constexpr std::int32_t kDataSource = 0;
  static constexpr std::int32_t kLayerName = 1;

  /// What an update found.
  struct SourceState {
    const NetworkDefinition* network = nullptr;  ///< Null while the data source is unusable.
    bool source_altered = false;
    bool travel_mode_altered = false;
  };

  /// What the time of day means, when there is one among the common parameters.
  virtual TimeOfDayUsage UsageOfTimeOfDay(const GPParameters&) const { return TimeOfDayUsage::StartTime; }
  /// Runs after the solver has been set, so the solver sees these changes with the next update.
  virtual void UpdateOwnParameters(GPParameters&, const SourceState&) {}
  virtual void CheckOwnParameters(const GPParameters&, IGPMessages&) {}

  /// Marks a number that is given and not above zero.
  static void RequirePositive(const GPParameters& parameters, std::int32_t index, IGPMessages& messages);

  /// Both are null before the first update, and again once a layer has been made.
  INetworkSolver* Solver() const { return solver_.Get(); }
  INetworkContext* NetworkContext() const { return context_.Get(); }

 private:
  /// A value that kept the last update from giving the solver all its settings.
  struct Refusal {
    HRESULT result = E_FAIL;
    std::int32_t parameter = kNoParameter;
    String reason;
  };

  /// What a layer is made on: a local network, or else a service.
  struct LayerSource {
    ComPtr<INetworkDataset> network;
    ComPtr<IRoutingService> service;
  };

  bool IsNewer() const { return constants_.common.travel_mode != kNoParameter; }
  static String LayerName(const GPParameters& parameters) { return String(Trim(parameters[kLayerName].Text())); }

  // make_layer_update.cpp. The two cores answer S_FALSE, and reset what depends on it, for an unusable data source.
  HRESULT LegacyMakeLayerUpdateParameters(GPParameters& parameters);
  HRESULT MakeAnalysisLayerUpdateParameters(GPParameters& parameters);
  void ProposeLayerName(GPParameter& name);
  void ProposeActivePortal(GPParameter& source);
  void OfferNetworkAttributes(GPParameters& parameters, const NetworkDefinition& network);
  void WithdrawNetworkAttributes(GPParameters& parameters);
  ComPtr<IDENetworkDataset> DecodeDataSource(GPParameter& source);
  HRESULT PrepareContext(GPParameters& parameters, IDENetworkDataset& network);
  void NoteRefusal(HRESULT result, const GPParameters& parameters, const IGPMessages& marks);

  // make_layer_messages.cpp. They answer S_FALSE when the network is of no use.
  HRESULT LegacyMakeLayerUpdateMessages(const GPParameters& parameters, IGPEnvironmentManager& environment,
                                        IGPMessages& messages);
  HRESULT MakeAnalysisLayerUpdateMessages(const GPParameters& parameters, IGPEnvironmentManager& environment,
                                          IGPMessages& messages);
  void CheckPortal(const String& url, IGPMessages& messages);

  // make_layer_execute.cpp
  HRESULT MakeLayerExecute(GPParameters& parameters, IGPEnvironmentManager& environment, IGPMessages& messages);
  HRESULT OpenLayerSource(const GPParameter& parameter, IGPMessages& messages, LayerSource* source);
  HRESULT FindService(const String& portal_url, IGPMessages& messages, ComPtr<IRoutingService>* service);
  HRESULT MakeLayer(const GPParameters& parameters, const LayerSource& source, IWorkspace& workspace,
                    IGPMessages& messages, ComPtr<IAnalysisContext>* layer);
  HRESULT ReapplyTravelMode(const GPParameters& parameters, IAnalysisContext& layer);

  const MakeLayerConstants& constants_;
  ComPtr<INetworkSolver> solver_;
  ComPtr<INetworkContext> context_;
  std::optional<Refusal> refusal_;
  ServiceSource service_source_;
  String sound_portal_;  ///< The last to have passed its checks, which cost requests and are not made twice.
};

/// A make-layer tool for one kind of solver.
template <class KindSettings>
class MakeLayerToolFor : public MakeLayerTool {
 public:
  using MakeLayerTool::MakeLayerTool;

  HRESULT ApplyParametersToSolver(GPParameters& parameters, IGPMessages& messages) final {
    KindSettings* own = Solver() ? SettingsOf<KindSettings>(*Solver()) : nullptr;
    return own ? ApplyOwnParameters(parameters, *own, messages) : E_UNEXPECTED;
  }

 protected:
  /// Runs after the common parameters have been applied, and so holds over them. The user does not see `messages`.
  virtual HRESULT ApplyOwnParameters(const GPParameters& parameters, KindSettings& settings, IGPMessages& messages) = 0;

  SolverSettings& SharedSettings() const { return Solver()->Settings(); }
};

}  // namespace trellion
