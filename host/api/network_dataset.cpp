#include "host/api/network_dataset.h"

#include <cstdint>
#include <utility>

#include "platform/activation.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {

HRESULT CreateNetworkDataset(IFeatureDataset& home, StringView name, NetworkDefinition definition,
                             ComPtr<INetworkDataset>* network) {
  ComPtr<INetworkFactory> factory;
  RETURN_IF_FAILED(Create(clsid::kNetworkFactory, &factory));
  return factory->Create(home, name, std::move(definition), network);
}

String BuildErrorsPath(StringView network) {
  // Named for the network, and told from a namesake in another workspace by a digest of its whole path.
  const String path = AbsolutePath(network);
  std::uint32_t digest = 2166136261U;
  for (const char byte : ToUtf8(path)) digest = (digest ^ static_cast<unsigned char>(byte)) * 16777619U;
  return JoinPath(TempFolder(), Format(u"BuildErrors_%s_%08x.txt", FileName(path), digest));
}

}  // namespace trellion
