/*
 * Describes a temporary network as one edge source, its junction sources and three attributes,
 * then creates and builds it. The attributes carry the two elevations and a hash of the merge
 * field, which the chain tracer compares where feature ends meet.
 */
#include "src/dissolve/chains/scratch_network.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/scope_exit.h"
#include "src/dissolve/chains/string_hash_evaluator.h"

namespace trellion::dissolve {
namespace {

constexpr std::int32_t kNoElevationValue = -9132753;

// Both fields are needed. If either name is empty, no evaluator is set and edges keep the default,
// so elevation never separates two ends.
NetworkAttribute ElevationAttribute(String name, const String& source, const String& along, const String& against) {
  NetworkAttribute attribute{
      .name = std::move(name), .usage = AttributeUsage::Descriptor, .edge_default = kNoElevationValue};
  if (!along.empty() && !against.empty()) {
    attribute.evaluators = {{source, EdgeDirection::Along, FieldEvaluator{Concat(u"[", along, u"]")}},
                            {source, EdgeDirection::Against, FieldEvaluator{Concat(u"[", against, u"]")}}};
  }
  return attribute;
}

NetworkAttribute MergeAttribute(const String& source, const String& field) {
  NetworkAttribute attribute{
      .name = u"Merge", .usage = AttributeUsage::Descriptor, .data_type = AttributeDataType::Integer};
  if (!field.empty()) {
    // The hash turns the field's text into an integer that fits this attribute's type. Without a
    // field there is no evaluator, and the attribute tells no edges apart.
    const auto hash = MakeObject<NetworkStringHashEvaluator>();
    hash->SetExpression(field, {});
    attribute.evaluators = {{source, EdgeDirection::Both, ComPtr<INetworkEvaluator>(hash)}};
  }
  return attribute;
}

NetworkDefinition ScratchDefinition(const ScratchSources& sources) {
  const String edges = sources.edges->Name();
  const String& from = sources.from_elevation_field;
  const String& to = sources.to_elevation_field;

  NetworkDefinition definition;
  definition.sources = {{.name = edges, .edge_connectivity = EdgeConnectivity::AnyVertex}};
  for (const String& name : sources.junction_classes) {
    definition.sources.push_back(
        {.name = name, .type = SourceType::Junction, .junction_connectivity = JunctionConnectivity::Override});
  }
  // This order must match ScratchAttribute, whose values serve as the attribute IDs. The second
  // attribute swaps the fields: for a line with from 0 and to 1, travel along it arrives at 1 and
  // travel against it arrives at 0.
  definition.attributes = {ElevationAttribute(u"FromZElevation", edges, from, to),
                           ElevationAttribute(u"ToZElevation", edges, to, from),
                           MergeAttribute(edges, sources.merge_field)};
  return definition;
}

}  // namespace

HRESULT BuildScratchNetwork(const ScratchSources& sources, ComPtr<INetworkDataset>* network) {
  if (!sources.edges) return E_INVALIDARG;
  RETURN_IF_FAILED(
      CreateNetworkDataset(*sources.edges->FeatureDataset(), u"DissolvedTemp_ND", ScratchDefinition(sources), network));

  // Its list of errors would only be litter in the temporary folder.
  const ScopeExit forget_errors([&] { RemovePath(BuildErrorsPath((*network)->CatalogPath())); });
  // The guard above runs after this call, whether the build succeeds or fails. It is declared only
  // once creation has succeeded, because it dereferences the new network.
  return (*network)->Build(nullptr);
}

}  // namespace trellion::dissolve
