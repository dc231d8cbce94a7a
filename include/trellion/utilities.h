#pragma once

#include "host/api/analysis_layer.h"
#include "host/api/gp_layers.h"
#include "host/api/gp_values.h"
#include "host/api/locator.h"
#include "host/api/message_codes.h"
#include "host/api/network_definition.h"
#include "host/api/tables.h"
#include "platform/collections.h"
#include "platform/com.h"

namespace trellion {

struct IGPTQLayer2;

/// Finds what lies behind a geoprocessing value. A face of `GPTQUtilities`, which adds no messages.
struct IGPTQUtilities : IUnknown {
  static constexpr Guid kIid = "DD8AABD5-1A7F-4BF7-8480-326900F49B55"_guid;

  /// For a network, a layer of one, or an analysis layer. After a failure `code` is the message for the caller to
  /// report, or `message::kNone`.
  virtual HRESULT GetNetworkDatasetFromValue(IGPValue* value, ComPtr<IDENetworkDataset>* network,
                                             message::Code* code) = 0;
  /// The map's layer for an analysis layer value, whether or not its data can be opened.
  virtual HRESULT GetDataElementFromValue(IGPValue* value, ComPtr<IMapLayer>* layer) = 0;
  virtual HRESULT GetTQLayerFromValue(IGPValue* value, ComPtr<IGPTQLayer2>* layer) = 0;
  /// An `ILocatorAgent` for each source that can hold locations, or for each of its subtypes.
  virtual HRESULT CreateLocatorFeatureAgents(IDENetworkDataset* network, bool by_subtype, ComPtr<IArray>* agents) = 0;
  /// The analysis behind an analysis layer value. Fails when its network or its classes are gone.
  virtual HRESULT GetAnalysisFromValue(IGPValue* value, ComPtr<IAnalysisContext>* analysis) = 0;
};

struct IGPTQUtilitiesImpl : IUnknown {
  static constexpr Guid kIid = "D6275EA9-CFCC-4F3B-A36B-8ABA533C4455"_guid;

  /// An `IGPNetworkSourceSubtypeInfo` for each source that is not marked as unfit for locations.
  virtual HRESULT GetLocatableSources(IDENetworkDataset* network, ComPtr<IArray>* infos) = 0;
  virtual HRESULT SnapTypeFromKeyword(StringView keyword, SnapType* type) = 0;
  virtual HRESULT KeywordFromSnapType(SnapType type, String* keyword) = 0;
  virtual HRESULT OpenSourceClass(IDENetworkDataset* network, StringView source_name,
                                  ComPtr<IFeatureClass>* source) = 0;
  virtual HRESULT CopyRows(ITable* source, ITable* target) = 0;
};

struct IGPTQSolverPropertiesImpl : IUnknown {
  static constexpr Guid kIid = "260AA252-390F-47E4-B380-CDF0F757851D"_guid;

  /// Stores a snapshot of the solver's settings in the layer value, as its generic and its solver properties.
  virtual HRESULT WriteSolverProperties(INetworkSolver* solver, IGPTQLayer2* layer) = 0;
};

}  // namespace trellion
