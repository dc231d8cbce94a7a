#include "src/framework/network_value.h"

#include <cstddef>
#include <utility>

#include "host/api/data_elements.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

HRESULT DecodeNetwork(ToolContext& context, IGPValue* value, ComPtr<IDENetworkDataset>* network, message::Code* code) {
  context.EnsureCreated();
  ComPtr<IGPTQUtilities> utilities;
  RETURN_IF_FAILED(Query(context.utilities, &utilities));
  return utilities->GetNetworkDatasetFromValue(value, network, code);
}

}  // namespace

HRESULT GetNetworkDatasetFromValue(ToolContext& context, IGPValue* value, IGPMessages* messages,
                                   ComPtr<INetworkDataset>* network) {
  RETURN_IF_FAILED(Return(network, nullptr));
  if (!value) return E_FAIL;
  context.EnsureCreated();
  if (!context.gp_utilities) return E_UNEXPECTED;
  IGPUtilities& host = *context.gp_utilities;
  const auto fail = [&](HRESULT result, message::Code code, String subject) {
    if (messages) messages->AddError(code, {std::move(subject)});
    return result;
  };

  const String text = value->GetAsText();
  if (As<IGPNetworkDatasetLayer>(value) && host.HasMapLayer(text)) {
    return SUCCEEDED(host.Open(*value, network)) ? S_OK : fail(E_FAIL, message::kCannotOpenNetwork, text);
  }

  ComPtr<IDENetworkDataset> element;
  message::Code unused = message::kNone;
  if (const HRESULT result = DecodeNetwork(context, value, &element, &unused); FAILED(result)) {
    return fail(result, message::kCannotOpenNetwork, text);
  }

  const String path = As<IDataElement>(element)->CatalogPath();
  ComPtr<IUnknown> opened;
  if (const HRESULT result = host.OpenPath(path, &opened); FAILED(result)) {
    return fail(result, message::kCannotOpenNetwork, path);
  }
  return SUCCEEDED(Query(opened, network)) ? S_OK : fail(E_FAIL, message::kPathIsNoNetwork, path);
}

HRESULT DecodeNetworkParameter(ToolContext& context, const GPParameters& parameters, std::int32_t index,
                               IGPMessages& messages, ComPtr<IDENetworkDataset>* network) {
  const GPParameter& parameter = parameters.at(static_cast<std::size_t>(index));
  message::Code code = message::kNone;
  const HRESULT result = DecodeNetwork(context, parameter.value.Get(), network, &code);
  if (FAILED(result) && parameter.IsEmpty()) {
    messages.SetBadParameter(index, message::kValueRequired, {parameter.display_name});
  } else if (FAILED(result)) {
    messages.SetBadParameter(index, code == message::kNone ? message::kNotANetworkDataset : code, {parameter.Text()});
  }
  return result;
}

}  // namespace trellion
