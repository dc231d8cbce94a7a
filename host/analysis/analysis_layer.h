/*
 * Declares the stored analysis layer, which one object offers as an analysis, a map layer, a
 * composite of sub-layers and a persistent stream, and the maker that creates it. Only the Saved
 * record goes into the stream after the format number; the workspace comes from Make or Attach,
 * and the context is built when needed.
 */
#pragma once

#include <optional>

#include "host/analysis/network_context.h"
#include "host/api/analysis_layer.h"
#include "host/api/gp_layers.h"
#include "platform/object.h"
#include "platform/stream.h"

namespace trellion {

inline constexpr Guid kAnalysisLayerClass = "B83D60F2-7A4E-4C19-92D5-E05C1F8A37B6"_guid;

class AnalysisLayer final : public ComObject<IAnalysisContext, IMapLayer, ICompositeMapLayer, IPersistStream> {
 public:
  /// Turns a new object into the layer that `ILayerMaker` describes.
  HRESULT Make(INetworkContext& model, StringView name, IWorkspace& workspace, IRoutingService* service);

  String Name() const override { return saved_.name; }
  // Needs the solver, which Make or a successful Load provides.
  AnalysisKind Kind() const override { return saved_.solver->Kind(); }
  HRESULT OpenContext(ComPtr<INetworkContext>* context) override;
  HRESULT OpenHome(ComPtr<IFeatureDataset>* home) override;
  ComPtr<IRoutingService> Service() const override { return saved_.service; }

  String LayerName() const override { return saved_.name; }
  HRESULT Attach(IWorkspace& workspace) override { return Return(&workspace_, &workspace); }
  HRESULT MakeValue(ComPtr<IGPValue>* value) override;
  HRESULT DeleteOwnedData() override;

  StringArray SubLayerNames() override;
  HRESULT OpenSubLayer(StringView name, ComPtr<ITable>* table) override;

  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, kAnalysisLayerClass); }
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;

 private:
  struct Saved {
    String name;
    String home;
    /// Relative to the workspace when the network is in it, so that the workspace can be moved.
    String network_path;
    ComPtr<IRoutingService> service;
    // Set only together with service; network_path is then empty.
    ComPtr<IDENetworkDataset> service_network;
    ComPtr<INetworkSolver> solver;
    LocatorSettings locator;
    std::optional<DirectionsSettings> directions;

    // The order here is the order in the stream, so a change to it needs a new kLayerFormat. The
    // deduced type of self lets one list serve both the const record being written and the mutable
    // one being read.
    static auto Members(auto& self) {
      return std::tie(self.name, self.home, self.network_path, self.service, self.service_network, self.solver,
                      self.locator, self.directions);
    }
  };

  void TakeSettingsFrom(INetworkContext& context);
  HRESULT OpenNetwork(ComPtr<INetworkDataset>* network) const;
  /// `network` is null for an analysis on a routing service.
  void MakeContext(IFeatureDataset& home, INetworkDataset* network);
  HRESULT DescribeService() const;

  Saved saved_;
  ComPtr<IWorkspace> workspace_;
  // Null until Make or the first OpenContext builds it; Load and DeleteOwnedData clear it again.
  ComPtr<NetworkContext> context_;
};

class LayerMaker final : public ComObject<ILayerMaker> {
 public:
  HRESULT MakeLayer(INetworkContext& context, StringView name, IWorkspace& workspace, IRoutingService* service,
                    ComPtr<IAnalysisContext>* layer) override;
};

}  // namespace trellion
