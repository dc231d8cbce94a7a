#pragma once

#include "host/api/gp_utilities.h"
#include "platform/variant.h"
#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/utilities.h"

namespace trellion {

/// The helper that every tool holds. The class that is registered adds a face in src/services.
class GPTQUtilities : public Implements<Unknown, IGPTQUtilities, IGPTQUtilitiesImpl, IGPTQSolverPropertiesImpl> {
 public:
  static constexpr ClassIdentity kClass{u"GPTQUtilities", clsid::kGPTQUtilities};
  explicit GPTQUtilities(IUnknown* outer = nullptr);

  HRESULT GetNetworkDatasetFromValue(IGPValue* value, ComPtr<IDENetworkDataset>* network, message::Code* code) override;
  HRESULT GetDataElementFromValue(IGPValue* value, ComPtr<IMapLayer>* layer) override;
  HRESULT GetTQLayerFromValue(IGPValue* value, ComPtr<IGPTQLayer2>* layer) override;
  HRESULT CreateLocatorFeatureAgents(IDENetworkDataset* network, bool by_subtype, ComPtr<IArray>* agents) override;
  HRESULT GetAnalysisFromValue(IGPValue* value, ComPtr<IAnalysisContext>* analysis) override;

  HRESULT GetLocatableSources(IDENetworkDataset* network, ComPtr<IArray>* infos) override;
  HRESULT SnapTypeFromKeyword(StringView keyword, SnapType* type) override;
  HRESULT KeywordFromSnapType(SnapType type, String* keyword) override;
  HRESULT OpenSourceClass(IDENetworkDataset* network, StringView source_name, ComPtr<IFeatureClass>* source) override;
  HRESULT CopyRows(ITable* source, ITable* target) override;

  HRESULT WriteSolverProperties(INetworkSolver* solver, IGPTQLayer2* layer) override;

 private:
  /// The complete value for `value`; for a reference to a layer, that layer.
  HRESULT Decode(IGPValue* value, ComPtr<IUnknown>* decoded);

  ComPtr<IGPUtilities> gp_utilities_;  ///< Null in a host that has none.
};

/// Empty when there is no object, or it cannot be written.
String SerializeObjectToXml(IUnknown* object);

/// S_FALSE and null for an array without items; E_INVALIDARG for items that are not numbers, dates, texts or flags.
HRESULT SafeArrayToVariantArray(const SafeArray* array, ComPtr<IVariantArray>* copy);

}  // namespace trellion
