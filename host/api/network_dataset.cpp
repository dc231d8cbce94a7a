#include "host/api/network_dataset.h"

#include <utility>

#include "platform/activation.h"
#include "platform/files.h"

namespace trellion {

HRESULT CreateNetworkDataset(IFeatureDataset& home, StringView name, NetworkDefinition definition,
                             ComPtr<INetworkDataset>* network) {
  ComPtr<INetworkFactory> factory;
  RETURN_IF_FAILED(Create(clsid::kNetworkFactory, &factory));
  return factory->Create(home, name, std::move(definition), network);
}

String BuildErrorsPath() { return JoinPath(TempFolder(), u"BuildErrors.txt"); }

}  // namespace trellion
