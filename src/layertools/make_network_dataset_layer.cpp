/*
 * Puts a network dataset into the map as a named layer. While the user edits, UpdateParameters
 * proposes a layer name and UpdateMessages reports an input from which no network can be resolved.
 * Execute resolves the network again, builds the new layer, and only then removes a layer of the
 * same name and adds the new one. The class adds no fields of its own, so the methods work
 * together only through the parameter list, which they index with the Parameter enum.
 */
#include "src/layertools/make_network_dataset_layer.h"

#include "host/api/data_elements.h"
#include "src/framework/network_value.h"
#include "src/framework/parameter_text.h"
#include "src/framework/shared_parameters.h"
#include "src/resources/layertools_texts.h"
#include "src/resources/netdataset_texts.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

// Each enumerator is a position in kParameters, so the two must be kept in the same order.
enum Parameter { kNetwork, kOutputLayer, kDrawElements };

constexpr ParameterRow kParameters[] = {
    Required(u"in_network_dataset", text::kInputNetworkDataset, Type::NetworkDatasetLayer),
    CreateOutputLayerParameter(),
    Optional(u"draw_elements", text::kNetworkElementsToDraw, Type::String).List(),
};

}  // namespace

GPTQMakeNetworkDatasetLayer::GPTQMakeNetworkDatasetLayer(IUnknown* outer)
    : GPTQFunctionBase(outer, kClass, u"MakeNetworkDatasetLayer", Packed<kParameters>, Generation::Newer) {}

HRESULT GPTQMakeNetworkDatasetLayer::UpdateParameters(GPParameters& parameters,
                                                      IGPEnvironmentManager& /*environment*/) {
  IGPValue* input = parameters[kNetwork].value.Get();
  // An input that offers none of these interfaces ends the update with S_OK and leaves the layer
  // name as it is.
  if (!As<IGPLayerReference>(input) && !As<IGPNetworkDatasetLayer>(input) && !As<IDENetworkDataset>(input)) return S_OK;
  ComPtr<IDENetworkDataset> network;
  message::Code unused = message::kNone;
  // The code is dropped here because UpdateMessages makes the same call and turns it into a
  // message.
  if (FAILED(Utilities()->GetNetworkDatasetFromValue(input, &network, &unused))) return S_FALSE;

  parameters[kNetwork].altered = false;
  String name;
  // A name of blanks counts as empty. A name that is already filled in is not replaced.
  if (Trim(parameters[kOutputLayer].Text()).empty() &&
      SUCCEEDED(MakeUniqueLayerName(GPUtilities(), As<IDataElement>(network)->Name(), &name))) {
    parameters[kOutputLayer].SetText(name);
  }
  return S_OK;
}

HRESULT GPTQMakeNetworkDatasetLayer::UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& /*environment*/,
                                                    IGPMessages& messages) {
  ComPtr<IDENetworkDataset> network;
  message::Code code = message::kNone;
  if (SUCCEEDED(Utilities()->GetNetworkDatasetFromValue(parameters[kNetwork].value.Get(), &network, &code)))
    return S_OK;
  // A failure without a code still gives S_FALSE, but adds no message.
  if (code != message::kNone) messages.SetBadParameter(kNetwork, code, {parameters[kNetwork].Text()});
  return S_FALSE;
}

HRESULT GPTQMakeNetworkDatasetLayer::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                             IGPEnvironmentManager& environment, IGPMessages& messages) {
  if (IsCancelled(cancel)) return ReportCancelled(messages);
  const String name = parameters[kOutputLayer].Text();
  const bool exists = GPUtilities().HasMapLayer(name);
  // Serves both the refused overwrite and the failed removal: the message is the same, and the
  // given result is passed through.
  const auto name_is_taken = [&](HRESULT result) {
    messages.AddError(message::kOutputExists, {name});
    return result;
  };
  if (exists && !environment.GetOverwriteOutputs()) return name_is_taken(E_FAIL);

  // The layer that is replaced goes last, so that a bad input does not cost the user that layer.
  ComPtr<IDENetworkDataset> element;
  ComPtr<INetworkDataset> network;
  ComPtr<IMapLayer> layer;
  HRESULT result = DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &element);
  if (SUCCEEDED(result))
    result = GetNetworkDatasetFromValue(Context(), parameters[kNetwork].value.Get(), &messages, &network);
  if (FAILED(result)) return ReportError(result, messages);
  RETURN_IF_FAILED(GPUtilities().MakeDatasetLayer(*network, name, &layer));

  // Without an existing layer the removal is skipped and counts as S_OK.
  if (const HRESULT removal = exists ? GPUtilities().RemoveMapLayer(name) : S_OK; FAILED(removal)) {
    return name_is_taken(removal);
  }
  RETURN_IF_FAILED(GPUtilities().AddMapLayer(*layer));
  // Replaces the value from which name was read at the start.
  return layer->MakeValue(&parameters[kOutputLayer].value);
}

}  // namespace trellion
