/*
 * Holds what the tools that work on one network share: their two parameters, the way from the
 * input value to an open network, and the reporting of failed work. A tool decodes the value to an
 * element to validate it, while opening decodes it again and goes on from the element's catalog
 * path.
 */
#include "src/netdataset/network_tool.h"

#include "host/api/data_elements.h"
#include "src/framework/network_value.h"
#include "src/resources/netdataset_texts.h"

namespace trellion {
namespace {

// The rows follow the order of `NetworkTool::Parameter`, whose values index them.
constexpr ParameterRow kParameters[] = {
    Required(u"in_network_dataset", text::kInputNetworkDataset, Type::NetworkDatasetLayer),
    Derived(u"out_network_dataset", text::kOutputNetworkDataset, Type::NetworkDatasetLayer),
};

}  // namespace

NetworkTool::NetworkTool(IUnknown* outer, const ClassIdentity& identity, StringView tool_name)
    : GPTQFunctionBase(outer, identity, tool_name, Packed<kParameters>) {}

HRESULT NetworkTool::DecodeNetwork(const GPParameters& parameters, IGPMessages& messages,
                                   ComPtr<IDENetworkDataset>* element) {
  return ReportError(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, element), messages);
}

HRESULT NetworkTool::OpenNetwork(const GPParameters& parameters, IGPMessages& messages,
                                 ComPtr<INetworkDataset>* network) {
  ComPtr<IDENetworkDataset> element;
  // Decoding has already reported its failure, so it is only passed on.
  RETURN_IF_FAILED(DecodeNetwork(parameters, messages, &element));
  const String path = As<IDataElement>(element)->CatalogPath();
  const HRESULT result = GPUtilities().Open(path, network);
  return FAILED(result) ? Fail(result, messages, message::kCannotOpen, {path}) : S_OK;
}

HRESULT NetworkTool::ReportFailedWork(HRESULT result, IGPMessages& messages) {
  if (result == E_ABORT) return ReportCancelled(messages);
  // The lock message comes in addition to the general report below, not in its place.
  if (result == data_error::kLocked) messages.AddError(message::kCannotLockSchema);
  return ReportError(result, messages);
}

}  // namespace trellion
