/*
 * Resolves tool values into the networks, layers and analyses behind them, and offers helpers for
 * locators, row copies, solver snapshots, XML and arrays. Most lookups start in Decode, which
 * follows a layer reference to its layer, and then ask the result for the interface they need.
 * Lookups clear their output first, so a failure further on leaves it null. Sources are opened
 * beside the network where possible and otherwise through the network dataset.
 */
#include "src/framework/utilities.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "host/api/data_elements.h"
#include "host/api/network_context.h"
#include "host/api/network_dataset.h"
#include "host/api/xml_serialize.h"
#include "platform/activation.h"
#include "platform/files.h"
#include "src/framework/row_copy.h"
#include "src/framework/solver_properties.h"
#include "src/framework/source_locators.h"
#include "trellion/layer_value.h"

namespace trellion {
namespace {

/// Null when a value that is no layer describes no data.
HRESULT ElementBehind(const ComPtr<IUnknown>& decoded, ComPtr<IDataElement>* element) {
  // A value that is no layer is taken as the data element itself, a network dataset layer gives
  // its own element, and an analysis layer gives the network it works on. Other layers fail.
  const auto layer = As<IGPLayer>(decoded);
  if (!layer) return Return(element, As<IDataElement>(decoded));
  if (As<IGPNetworkDatasetLayer>(layer)) return Return(element, layer->Element());

  const auto analysis_layer = As<IGPTQLayer2>(layer);
  if (!analysis_layer) return E_FAIL;
  ComPtr<IDENetworkDataset> network;
  RETURN_IF_FAILED(analysis_layer->get_NetworkDataset(&network));
  return Return(element, As<IDataElement>(network));
}

}  // namespace

GPTQUtilities::GPTQUtilities(IUnknown* outer)
    : Implements(outer, kClass), gp_utilities_(Create<IGPUtilities>(clsid::kGPUtilities)) {}

HRESULT GPTQUtilities::GetNetworkDatasetFromValue(IGPValue* value, ComPtr<IDENetworkDataset>* network,
                                                  message::Code* code) {
  RETURN_IF_FAILED(Return(network, nullptr));
  // The code stays kNone for failures without a specific reason, so callers should look at both
  // the result and the code.
  RETURN_IF_FAILED(Return(code, message::kNone));
  if (!value) return E_POINTER;
  const auto refuse = [&](message::Code reason) {
    *code = reason;
    return E_FAIL;
  };

  ComPtr<IUnknown> decoded;
  ComPtr<IDataElement> element;
  const HRESULT decoding = Decode(value, &decoded);
  if (SUCCEEDED(decoding)) RETURN_IF_FAILED(ElementBehind(decoded, &element));
  if (!element) {
    // Reached when decoding failed or gave no data element. The text of the value can still name
    // the reason; otherwise the decoding's own failure is returned, or E_FAIL if it succeeded.
    if (value->GetAsText().find(u".mdb") != String::npos) return refuse(message::kUnsupportedDatabase);
    return FAILED(decoding) ? decoding : E_FAIL;
  }

  const auto found = As<IDENetworkDataset>(element);
  const auto located = As<IDEGeoDataset>(element);
  if (!found) return E_FAIL;
  // Checked before the network type, so a compressed network without a spatial reference is
  // refused for the missing reference.
  if (!located || !located->SpatialReference()) return refuse(message::kUnknownSpatialReference);
  if (found->Definition().type == NetworkType::Compressed) return refuse(message::kCompressedNetwork);
  return Return(network, found);
}

HRESULT GPTQUtilities::GetDataElementFromValue(IGPValue* value, ComPtr<IMapLayer>* layer) {
  RETURN_IF_FAILED(Return(layer, nullptr));
  ComPtr<IGPTQLayer2> layer_value;
  RETURN_IF_FAILED(GetTQLayerFromValue(value, &layer_value));
  // The layer value is matched to a layer of the map by name alone. A search that succeeds but
  // finds nothing becomes E_FAIL.
  RETURN_IF_FAILED(gp_utilities_->FindMapLayer(As<IGPLayer>(layer_value)->NameString(), layer));
  return *layer ? S_OK : E_FAIL;
}

HRESULT GPTQUtilities::GetTQLayerFromValue(IGPValue* value, ComPtr<IGPTQLayer2>* layer) {
  RETURN_IF_FAILED(Return(layer, nullptr));
  ComPtr<IUnknown> decoded;
  RETURN_IF_FAILED(Decode(value, &decoded));
  *layer = As<IGPTQLayer2>(decoded);
  return *layer ? S_OK : E_FAIL;
}

HRESULT GPTQUtilities::CreateLocatorFeatureAgents(IDENetworkDataset* network, bool by_subtype, ComPtr<IArray>* agents) {
  if (!network) return E_POINTER;
  RETURN_IF_FAILED(Return(agents, nullptr));
  ComPtr<IArray> infos;
  // Follows the same two steps as CreateNetworkSourceLocators, but starts from a description of
  // the network, so sources are opened through OpenSourceClass.
  RETURN_IF_FAILED(GetLocatableSources(network, &infos));
  return MakeLocatorAgents(*infos, by_subtype, agents);
}

HRESULT GPTQUtilities::GetAnalysisFromValue(IGPValue* value, ComPtr<IAnalysisContext>* analysis) {
  RETURN_IF_FAILED(Return(analysis, nullptr));
  ComPtr<IMapLayer> layer;
  RETURN_IF_FAILED(GetDataElementFromValue(value, &layer));
  const auto found = As<IAnalysisContext>(layer);
  if (!found) return E_FAIL;
  ComPtr<INetworkContext> context;
  // The context is opened only to prove that it can be, and is then let go. An analysis whose
  // context does not open is not returned.
  RETURN_IF_FAILED(found->OpenContext(&context));
  return Return(analysis, found);
}

HRESULT GPTQUtilities::GetLocatableSources(IDENetworkDataset* network, ComPtr<IArray>* infos) {
  if (!network) return E_FAIL;
  // The bound pointers need to last only for this call, since the callback is not kept.
  return ListSourceInfos(network->Definition(), std::bind_front(&GPTQUtilities::OpenSourceClass, this, network), infos);
}

HRESULT GPTQUtilities::SnapTypeFromKeyword(StringView keyword, SnapType* type) {
  if (keyword.empty() || !type) return E_POINTER;
  // An unknown keyword and "NONE" both give SnapType::None, and only the result tells them apart.
  const std::optional<SnapType> found = kSnapTypeKeywords.Find(keyword);
  *type = found.value_or(SnapType::None);
  return found ? S_OK : E_FAIL;
}

HRESULT GPTQUtilities::KeywordFromSnapType(SnapType type, String* keyword) {
  RETURN_IF_FAILED(Return(keyword, kSnapTypeKeywords.TextOf(type)));
  // An empty text means the combination has no keyword in the table. Middle with End, for example,
  // gives MIDDLE_END.
  return keyword->empty() ? E_FAIL : S_OK;
}

// Tries the folder or container that holds the network first. For a network at data/net, the
// source Streets is sought as data/Streets, or as data/Streets.shp for a shapefile network. A
// compressed network skips this step, and a service is turned down at once.
HRESULT GPTQUtilities::OpenSourceClass(IDENetworkDataset* network, StringView source_name,
                                       ComPtr<IFeatureClass>* source) {
  if (!network) return E_POINTER;
  RETURN_IF_FAILED(Return(source, nullptr));
  const NetworkType type = network->Definition().type;
  if (type == NetworkType::Service) return E_NOTIMPL;
  const auto element = As<IDataElement>(network);
  if (!element || !gp_utilities_) return E_UNEXPECTED;

  const String path = element->CatalogPath();
  if (type != NetworkType::Compressed) {
    const String name = Concat(source_name, type == NetworkType::Shapefile ? u".shp" : u"");
    if (SUCCEEDED(gp_utilities_->Open(JoinPath(ParentPath(path), name), source))) return S_OK;
  }
  // The network itself knows where its sources are. It is found by its path, or else as a layer of the map.
  ComPtr<INetworkDataset> dataset;
  if (FAILED(gp_utilities_->Open(path, &dataset))) gp_utilities_->Open(element->Name(), &dataset);
  const HRESULT result = dataset ? dataset->OpenSource(source_name, source) : E_FAIL;
  // Whatever went wrong is returned as E_FAIL, with the original failure kept in its description.
  return FAILED(result) ? Failure(E_FAIL, DescribeFailure(result)) : S_OK;
}

// The helper takes the target first, so the arguments swap places here.
HRESULT GPTQUtilities::CopyRows(ITable* source, ITable* target) { return CopyRowsThroughBuffer(target, source); }

HRESULT GPTQUtilities::WriteSolverProperties(INetworkSolver* solver, IGPTQLayer2* layer) {
  if (!solver || !layer) return E_FAIL;
  ComPtr<IGPTQLayerImpl> holder;
  RETURN_IF_FAILED(Query(layer, &holder));
  // The common properties go into one set, and those of the kind and of time share the other. Both
  // are filled before the layer is touched, but if storing the first fails, the second is not
  // stored.
  const ComPtr<IPropertySet> generic = MakePropertySet();
  const ComPtr<IPropertySet> own = MakePropertySet();
  WriteCommonSolverProperties(*solver, *generic);
  WriteKindProperties(*solver, *own);
  WriteTimeProperties(*solver, *own);
  RETURN_IF_FAILED(holder->put_GenericProperties(generic.Get()));
  return holder->put_SolverProperties(own.Get());
}

HRESULT GPTQUtilities::Decode(IGPValue* value, ComPtr<IUnknown>* decoded) {
  if (!value) return E_POINTER;
  if (!gp_utilities_) return E_UNEXPECTED;
  ComPtr<IGPValue> complete;
  RETURN_IF_FAILED(gp_utilities_->DecodeValue(*value, &complete));
  // A layer reference is replaced by the layer it points to, so callers can ask for layer
  // interfaces directly. Other values are passed on as decoded.
  const auto reference = As<IGPLayerReference>(complete);
  *decoded = reference ? As<IUnknown>(reference->Layer()) : As<IUnknown>(complete);
  return *decoded ? S_OK : E_FAIL;
}

String SerializeObjectToXml(IUnknown* object) {
  const auto serializer = Create<IXMLSerializer>(clsid::kXMLSerializer);
  String xml;
  // A null object, a missing serializer and a failed save all give an empty string, so callers
  // cannot tell them apart.
  return object && serializer && SUCCEEDED(serializer->SaveToString(*object, c_xml_ns_vumo, &xml)) ? xml : String();
}

HRESULT SafeArrayToVariantArray(const SafeArray* array, ComPtr<IVariantArray>* copy) {
  constexpr VARTYPE kItemTypes[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR, VT_BOOL};
  RETURN_IF_FAILED(Return(copy, nullptr));
  if (!array) return E_INVALIDARG;
  // Comes before the type check, so an empty array of an unsupported type also gives S_FALSE. That
  // is a success code with a null copy, which callers must check before using it.
  if (array->items.empty()) return S_FALSE;
  return std::ranges::count(kItemTypes, array->type) ? Return(copy, MakeVariantArray(array->items)) : E_INVALIDARG;
}

}  // namespace trellion
