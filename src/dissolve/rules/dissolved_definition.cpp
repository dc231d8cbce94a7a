/*
 * Builds the network definition for the dissolved output from a copy of the input's definition,
 * leaving the input element as it was. One pass over the sources gives them their new class IDs
 * and finds the single edge source. That source then drives the rest: its name selects the
 * evaluators whose field is renamed, and its name and groups shape the override junction source
 * that is added. The finished definition goes into a deep copy of the element, which is handed out
 * last.
 */
#include <algorithm>
#include <utility>
#include <variant>

#include "host/api/data_elements.h"
#include "platform/clone.h"
#include "src/dissolve/edge_source.h"
#include "src/dissolve/rules/rule_generator.h"
#include "src/framework/network_value.h"
#include "src/resources/dissolve_texts.h"

namespace trellion {
namespace {

constexpr std::int32_t kDissolvedGeneration = 2;

HRESULT OpenWorkspaceOf(IDENetworkDataset& element, ComPtr<IWorkspace>* workspace) {
  ToolContext context;
  ComPtr<INetworkDataset> network;
  RETURN_IF_FAILED(GetNetworkDatasetFromValue(context, As<IGPValue>(&element).Get(), nullptr, &network));
  return Return(workspace, network->Workspace());
}

/// Joins side streets to a merged edge, at the vertices where its parts used to end.
NetworkSource OverrideSource(const NetworkDefinition& network, const NetworkSource& edges,
                             const IWorkspace& workspace) {
  // The new ID is one above the highest in use, so sources with IDs 1, 2 and 7 give 8. The list
  // must not be empty, which holds because `edges` is one of its elements.
  return {.name = dissolve::CompanionName(workspace, edges, text::kOverrideSuffix),
          .type = SourceType::Junction,
          .id = std::ranges::max(network.sources, {}, &NetworkSource::id).id + 1,
          .default_locatable = false,
          .groups = edges.groups,
          .junction_connectivity = JunctionConnectivity::Override,
          .elevation_field = String(dissolve::kOverrideElevationField)};
}

// Moves past each replacement without scanning it again, so a new text that contains the old one
// cannot loop. With `[a]` to `[ab]`, `[a]+[A]` becomes `[ab]+[ab]`. `find` must not be empty.
void ReplaceNoCase(String& text, StringView find, StringView replacement) {
  for (std::size_t at = 0; at + find.size() <= text.size();) {
    const bool found = EqualsIgnoringCase(StringView(text).substr(at, find.size()), find);
    if (found) text.replace(at, find.size(), replacement);
    at += found ? replacement.size() : 1;
  }
}

// The brackets are part of the search, so renaming `Len` leaves `[Length]` alone. Names that
// differ in case alone still count as a change and are rewritten.
void RenameFieldInEvaluators(NetworkDefinition& network, StringView source, StringView old_name, StringView new_name) {
  if (old_name.empty() || new_name.empty() || old_name == new_name) return;
  for (NetworkAttribute& attribute : network.attributes) {
    for (SourceEvaluator& entry : attribute.evaluators) {
      auto* script = std::get_if<FieldEvaluator>(&entry.evaluator);
      if (!script || !EqualsIgnoringCase(entry.source, source)) continue;
      for (String* text : {&script->expression, &script->pre_logic})
        ReplaceNoCase(*text, Concat(u"[", old_name, u"]"), Concat(u"[", new_name, u"]"));
    }
  }
}

}  // namespace

HRESULT DissolveNetworkRuleGenerator::CreateDissolvedDefinition(IDENetworkDataset* network, IWorkspace* workspace,
                                                                std::int32_t edge_class_id, StringView old_field,
                                                                StringView new_field,
                                                                ComPtr<IDENetworkDataset>* definition) {
  if (!network) return E_INVALIDARG;
  RETURN_IF_FAILED(Return(definition, nullptr));
  NetworkDefinition dissolved = network->Definition();

  NetworkSource* edges = nullptr;
  for (NetworkSource& source : dissolved.sources) {
    if (source.type == SourceType::Edge) {
      // `exchange` hands back the edge source found earlier, so a second one stops the work here.
      if (std::exchange(edges, &source)) return E_UNEXPECTED;
      source.class_id = edge_class_id;
    } else if (source.type == SourceType::SystemJunction) {
      dissolved.RenameSource(source.name, SystemJunctionSourceName(As<IDataElement>(network)->Name()));
    } else if (const auto pair = class_ids_.find(source.name); pair != class_ids_.end()) {
      // The IDs come from earlier `AddElementPair` calls. A source without a pair keeps the ID it
      // had.
      source.class_id = pair->second;
    }
  }
  if (!edges) return E_INVALIDARG;

  ComPtr<IWorkspace> home = workspace;
  if (!home) RETURN_IF_FAILED(OpenWorkspaceOf(*network, &home));
  RenameFieldInEvaluators(dissolved, edges->name, old_field, new_field);
  // `edges` points into the very vector that grows here and may be left dangling, so it must not
  // be used after this line.
  dissolved.sources.push_back(OverrideSource(dissolved, *edges, *home));
  dissolved.generation = kDissolvedGeneration;

  ComPtr<IDENetworkDataset> copy;
  RETURN_IF_FAILED(DeepCopy(ComPtr(network), &copy));
  RETURN_IF_FAILED(copy->SetDefinition(std::move(dissolved)));
  return Return(definition, copy);
}

}  // namespace trellion
