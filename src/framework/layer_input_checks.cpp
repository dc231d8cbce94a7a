/*
 * Checks a tool's inputs before an analysis layer is made from them, and turns what is wrong into
 * messages.
 */
#include "src/framework/layer_input_checks.h"

#include <algorithm>
#include <iterator>

#include "host/api/workspaces.h"
#include "src/framework/network_attributes.h"

namespace trellion {

GPMessage CheckOutputLayerName(StringView name, IGPEnvironmentManager& environment, IGPUtilities& utilities) {
  if (!utilities.HasMapLayer(name)) return {};
  return {
      environment.GetOverwriteOutputs() ? Severity::Warning : Severity::Error, message::kLayerExists, {String(name)}};
}

bool CheckNetworkAttributesForTool(const IDENetworkDataset* network, std::int32_t index, IGPMessages& messages) {
  // A null network is treated like one without cost attributes, so the parameter is marked in both
  // cases.
  if (network && !GetNetworkAttributeNameList(network->Definition(), AttributeUsage::Cost).empty()) return true;
  messages.SetBadParameter(index, message::kNoCostAttribute);
  return false;
}

bool CheckNetworkListNotEmpty(const IDENetworkDataset* network, std::int32_t index, IGPMessages& messages) {
  if (network && !network->Definition().sources.empty()) return true;
  messages.SetBadParameter(index, message::kNoNetworkSources);
  return false;
}

std::vector<RefusedName> RefusedAttributeNames(const NetworkDefinition& network) {
  std::vector<RefusedName> refused_names;
  for (const NetworkAttribute& attribute : network.attributes) {
    // Other attributes are skipped, whatever characters their names hold.
    if (attribute.usage != AttributeUsage::Cost) continue;
    String refused;
    // Keeps order and repeats: if "#" is invalid, the name "a#b#" yields "##". A name that yields
    // nothing is not listed.
    std::ranges::copy_if(attribute.name, std::back_inserter(refused),
                         [](char16_t character) { return kInvalidNameCharacters.find(character) != StringView::npos; });
    if (!refused.empty()) refused_names.push_back({attribute.name, std::move(refused)});
  }
  return refused_names;
}

bool CheckAttributeNameCharacters(const NetworkDefinition& network, IGPMessages& messages) {
  const std::vector<RefusedName> refused = RefusedAttributeNames(network);
  for (const auto& [name, characters] : refused) messages.AddError(message::kBadAttributeName, {name, characters});
  // True means that names were refused, the opposite sense to the two network checks above, which
  // answer true when all is well.
  return !refused.empty();
}

}  // namespace trellion
