/*
 * Finds the sources of a network that can hold locations and turns them into locator agents. The
 * work runs in two steps: the network definition becomes a list of source infos, and that list
 * becomes agents. The infos carry everything the second step needs, so it never goes back to the
 * network. Opening a source is left to a callback, which lets an open dataset and a mere
 * description of one share the code.
 */
#include "src/framework/source_locators.h"

#include <utility>
#include <vector>

#include "platform/activation.h"
#include "trellion/class_ids.h"
#include "trellion/source_subtype_info.h"

namespace trellion {
namespace {

// Adds one agent without a subtype when by_subtype is false or the source has no subtypes. With
// subtypes 1 and 2 it adds two agents of the same name and snap type. Turn elements add none,
// though their info must still be readable.
HRESULT AddAgents(IGPNetworkSourceSubtypeInfo& info, bool by_subtype, std::vector<LocatorAgent>& agents) {
  String name;
  SourceType source_type{};
  ElementType element_type{};
  bool default_locatable = false;
  std::vector<SubtypeEntry> subtypes;
  RETURN_IF_FAILED(info.get_SourceName(&name));
  RETURN_IF_FAILED(info.get_SourceType(&source_type));
  RETURN_IF_FAILED(info.get_ElementType(&element_type));
  RETURN_IF_FAILED(info.get_DefaultLocatable(&default_locatable));
  if (by_subtype) RETURN_IF_FAILED(info.get_Subtypes(&subtypes));
  if (element_type == ElementType::Turn) return S_OK;

  // System junctions get no snapping even when they are locatable by default.
  const SnapType snap =
      default_locatable && source_type != SourceType::SystemJunction ? SnapType::Shape : SnapType::None;
  if (subtypes.empty()) agents.push_back({name, snap});
  for (const SubtypeEntry& subtype : subtypes) agents.push_back({name, snap, subtype.value});
  return S_OK;
}

}  // namespace

HRESULT ListSourceInfos(const NetworkDefinition& network, const SourceOpener& open_source, ComPtr<IArray>* infos) {
  RETURN_IF_FAILED(Return(infos, nullptr));
  if (network.type == NetworkType::Service) return E_NOTIMPL;

  // The list is handed over only when complete, so a failure midway leaves the caller with null.
  ComPtr<IArray> list = MakeArray();
  for (const NetworkSource& source : network.sources) {
    if (!source.locatable) continue;
    ComPtr<IGPNetworkSourceSubtypeInfo> info;
    RETURN_IF_FAILED(Create(clsid::kGPNetworkSourceSubtypeInfo, &info));
    info->put_SourceName(source.name);
    info->put_SourceType(source.type);
    info->put_ElementType(source.Element());
    info->put_DefaultLocatable(source.default_locatable);
    // Only geodatabase sources are opened, for their subtypes. One that cannot be opened fails the
    // whole list.
    if (network.type == NetworkType::Geodatabase) {
      ComPtr<IFeatureClass> features;
      RETURN_IF_FAILED(open_source(source.name, &features));
      info->putref_Subtypes(features->GetSubtypes().kinds);
    }
    list->Add(info);
  }
  return Return(infos, std::move(list));
}

// On failure the output is left untouched, which is why the callers clear it beforehand.
HRESULT MakeLocatorAgents(IArray& infos, bool by_subtype, ComPtr<IArray>* agents) {
  std::vector<LocatorAgent> made;
  for (const ComPtr<IUnknown>& item : infos.Items()) {
    const auto info = As<IGPNetworkSourceSubtypeInfo>(item);
    RETURN_IF_FAILED(info ? AddAgents(*info, by_subtype, made) : E_UNEXPECTED);
  }
  return Return(agents, MakeAgentArray(made));
}

HRESULT GetLocatableSourceInfos(INetworkDataset* network, ComPtr<IArray>* infos) {
  if (!network) return E_INVALIDARG;
  // The callback holds a bare pointer to the network, which is enough because it is used only
  // during this call.
  return ListSourceInfos(network->Definition(), std::bind_front(&INetworkDataset::OpenSource, network), infos);
}

HRESULT CreateNetworkSourceLocators(INetworkDataset* network, bool by_subtype, ComPtr<IArray>* agents) {
  if (!network) return E_INVALIDARG;
  RETURN_IF_FAILED(Return(agents, nullptr));
  ComPtr<IArray> infos;
  RETURN_IF_FAILED(GetLocatableSourceInfos(network, &infos));
  return MakeLocatorAgents(*infos, by_subtype, agents);
}

}  // namespace trellion
