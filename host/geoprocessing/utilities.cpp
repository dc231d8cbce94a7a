#include "host/geoprocessing/utilities.h"

#include "host/geoprocessing/data_lookup.h"
#include "host/geoprocessing/data_values.h"
#include "host/geoprocessing/messages.h"
#include "host/geoprocessing/session.h"
#include "host/geoprocessing/validation.h"

namespace trellion {
namespace {

LayerMap& Map() { return Session::Current().Map(); }

class GPUtilities final : public ComObject<IGPUtilities, IGPMessageReporter> {
 public:
  HRESULT ReportError(HRESULT result, IGPMessages& messages, bool with_error_info) override {
    return ReportFailure(result, messages, with_error_info);
  }

  void InternalValidate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                        IGPMessages& messages) override {
    CheckParameters(parameters, update_values, environment, messages);
  }

  GPMessage ValidateInput(const GPParameters& parameters, std::int32_t index) override {
    return CheckInput(parameters, parameters.at(static_cast<std::size_t>(index)));
  }

  HRESULT DecodeValue(IGPValue& value, ComPtr<IGPValue>* decoded) override { return DecodeData(value, decoded); }

  HRESULT DecodeDataElement(IGPValue& value, ComPtr<IDataElement>* element) override {
    if (const auto records = As<IGPRecordSet>(&value); records && records->Value())
      return MakeElement(*records->Value(), element);
    ComPtr<IGPValue> decoded;
    RETURN_IF_FAILED(DecodeData(value, &decoded));
    *element = OwnElement(*decoded);
    return *element ? S_OK : Failure(E_FAIL, Concat(u"\"", value.GetAsText(), u"\" names no dataset."));
  }

  HRESULT DecodeTableView(IGPValue& value, ComPtr<ITable>* table) override { return Open(value, table); }
  HRESULT OpenValue(IGPValue& value, ComPtr<IUnknown>* object) override { return OpenByValue(value, object); }
  HRESULT OpenPath(StringView path, ComPtr<IUnknown>* object) override { return OpenByName(path, object); }

  HRESULT MakeDataElement(IDataset& dataset, ComPtr<IDataElement>* element) override {
    return MakeElement(dataset, element);
  }

  String GetCatalogPath(IGPValue& value) override {
    ComPtr<IDataElement> element;
    if (SUCCEEDED(DecodeDataElement(value, &element))) return element->CatalogPath();
    ClearErrorInfo();
    return value.GetAsText();
  }

  bool Exists(IGPValue& value) override { return DataExists(value); }

  HRESULT DeleteOutput(IGPValue& value, bool overwrite) override {
    if (!DataExists(value)) return S_OK;
    return overwrite ? DeleteData(value) : Failure(E_FAIL, MessageText(message::kOutputExists, {value.GetAsText()}));
  }

  HRESULT FindMapLayer(StringView name, ComPtr<IMapLayer>* layer) override { return Map().Find(name, layer); }
  bool HasMapLayer(StringView name) override { return Map().Has(name); }
  StringArray MapLayerNames() override { return Map().Names(); }
  HRESULT AddMapLayer(IMapLayer& layer) override { return Map().Add(layer); }
  HRESULT RemoveMapLayer(StringView name) override { return Map().Remove(name); }

  HRESULT MakeDatasetLayer(IDataset& dataset, StringView name, ComPtr<IMapLayer>* layer) override {
    return Return(layer, Map().MakeDatasetLayer(name, dataset.CatalogPath()));
  }
};

}  // namespace

ComPtr<IGPUtilities> MakeGPUtilities() { return MakeObject<GPUtilities>(); }

}  // namespace trellion
