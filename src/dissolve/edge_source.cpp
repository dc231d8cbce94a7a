/*
 * Finds the one edge source that a dissolve works on and names the datasets that go with it.
 */
#include "src/dissolve/edge_source.h"

#include "src/dissolve/messages.h"

namespace trellion::dissolve {

// The result points into network.sources, so the definition must outlive it. The search goes on
// after the first match, because only a full pass shows that there is no second.
HRESULT FindEdgeSource(const NetworkDefinition& network, IGPMessages& messages, const NetworkSource** source) {
  *source = nullptr;
  for (const NetworkSource& candidate : network.sources) {
    if (candidate.type != SourceType::Edge) continue;
    if (*source) return Refuse(messages, text::kSeveralEdgeSources);
    *source = &candidate;
  }
  return *source ? S_OK : Refuse(messages, text::kNoEdgeSource);
}

String CompanionName(const IWorkspace& workspace, const NetworkSource& edge_source, Text suffix) {
  return workspace.ValidTableName(Concat(edge_source.name, u"_", LoadText(suffix)));
}

}  // namespace trellion::dissolve
