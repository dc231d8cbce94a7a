/*
 * Writes the definition of an existing network dataset to an XML template file. The input value is
 * first decoded to a data element, whose catalog path is used to open the network itself. The
 * network's element is then given a name and path that are free of the workspace, turned into XML
 * in memory, and written to the file in one step.
 */
#include "src/netdataset/create_template_from_network.h"

#include <string>

#include "host/api/data_elements.h"
#include "platform/files.h"
#include "src/framework/network_value.h"
#include "src/resources/netdataset_texts.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

// The values index the parameter array, so they keep the order of the rows below.
enum Parameter { kNetwork, kTemplate };

constexpr ParameterRow kParameters[] = {
    Required(u"network_dataset", text::kNetworkDataset, Type::NetworkDatasetLayer),
    Required(u"output_network_dataset_template", text::kOutputNetworkDatasetTemplate, Type::File)
        .Output()
        .Extensions({u"xml"}),
};

/// The template names no workspace, so that it serves in any.
HRESULT WriteTemplate(const INetworkDataset& network, std::string* xml) {
  const auto element = As<IDataElement>(network.Element());
  element->SetName(network.Name());
  // The path holds just the feature dataset and the network: `Roads_ND` in `Transport` gives
  // `/FD=Transport/ND=Roads_ND`.
  element->SetCatalogPath(Concat(u"/FD=", network.FeatureDataset()->Name(), u"/ND=", network.Name()));
  ComPtr<INetworkTemplate> writer;
  RETURN_IF_FAILED(Query(element, &writer));
  return writer->WriteTemplate(xml);
}

}  // namespace

GPTQCreateTemplateFromNetworkDataset::GPTQCreateTemplateFromNetworkDataset(IUnknown* outer)
    : GPTQFunctionBase(outer, kClass, u"CreateTemplateFromNetworkDataset", Packed<kParameters>) {}

HRESULT GPTQCreateTemplateFromNetworkDataset::UpdateMessages(GPParameters& parameters,
                                                             IGPEnvironmentManager& /*environment*/,
                                                             IGPMessages& messages) {
  ComPtr<IDENetworkDataset> element;
  RETURN_IF_FAILED(DecodeNetworkParameter(Context(), parameters, kNetwork, messages, &element));
  if (element->Definition().type != NetworkType::Geodatabase) {
    messages.SetBadParameter(kNetwork, message::kNotAGeodatabaseNetwork);
  }
  return S_OK;
}

HRESULT GPTQCreateTemplateFromNetworkDataset::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                                      IGPEnvironmentManager& /*environment*/, IGPMessages& messages) {
  RETURN_IF_FAILED(CheckTrackCancel(cancel));
  ComPtr<IDENetworkDataset> element;
  // The call demands a place for a message code, but a failure here is answered with E_UNEXPECTED
  // alone.
  message::Code unused = message::kNone;
  if (FAILED(Utilities()->GetNetworkDatasetFromValue(parameters[kNetwork].value.Get(), &element, &unused))) {
    return E_UNEXPECTED;
  }
  const String path = As<IDataElement>(element)->CatalogPath();
  ComPtr<INetworkDataset> network;
  if (const HRESULT result = GPUtilities().Open(path, &network); FAILED(result)) {
    return Fail(result, messages, message::kCannotOpenNetwork, {path});
  }

  // The whole text is made before the file is touched, so a network that cannot be described
  // leaves an existing file as it was.
  std::string xml;
  if (const HRESULT result = WriteTemplate(*network, &xml); FAILED(result)) {
    messages.AddError(message::kCannotMakeTemplate);
    return result;
  }
  const String file = parameters[kTemplate].Text();
  const HRESULT result = WriteFile(file, xml);
  // The failure is both told, with the file's name, and returned.
  if (FAILED(result)) messages.AddError(message::kCannotSaveTemplate, {file});
  return result;
}

}  // namespace trellion
