#pragma once

#include "host/api/analysis_layer.h"
#include "tests/support/town.h"

namespace trellion {

/// The context of an analysis layer, as the next command would find it in the workspace. Throws when there is none.
inline ComPtr<INetworkContext> StoredContext(TestHost& host, StringView layer_name) {
  ComPtr<IMapLayer> layer;
  Must(host.Utilities()->FindMapLayer(layer_name, &layer));
  ComPtr<IAnalysisContext> analysis;
  Must(Query(layer, &analysis));
  ComPtr<INetworkContext> context;
  Must(analysis->OpenContext(&context));
  return context;
}

}  // namespace trellion
