#pragma once

#include <functional>

#include "host/api/keywords.h"
#include "host/api/locator.h"
#include "host/api/network_dataset.h"
#include "platform/collections.h"

// The sources of a network on which locations can lie, and the locator agents for them.
namespace trellion {

inline constexpr Keywords<SnapType> kSnapTypeKeywords = {
    {u"NONE", SnapType::None},
    {u"SHAPE", SnapType::Shape},
    {u"MIDDLE", SnapType::Middle},
    {u"END", SnapType::End},
    {u"SHAPE_MIDDLE", SnapType::Shape | SnapType::Middle},
    {u"SHAPE_END", SnapType::Shape | SnapType::End},
    {u"SHAPE_MIDDLE_END", SnapType::Shape | SnapType::Middle | SnapType::End},
    {u"MIDDLE_END", SnapType::Middle | SnapType::End},
};

using SourceOpener = std::function<HRESULT(StringView name, ComPtr<IFeatureClass>* source)>;

/// An `IGPNetworkSourceSubtypeInfo` for each source that is not marked as unfit; E_NOTIMPL for a routing service.
HRESULT ListSourceInfos(const NetworkDefinition& network, const SourceOpener& open_source, ComPtr<IArray>* infos);

/// An agent for each listed source other than the turns, or with `by_subtype` for each of its subtypes.
HRESULT MakeLocatorAgents(IArray& infos, bool by_subtype, ComPtr<IArray>* agents);

// The two for an open network.
HRESULT GetLocatableSourceInfos(INetworkDataset* network, ComPtr<IArray>* infos);
HRESULT CreateNetworkSourceLocators(INetworkDataset* network, bool by_subtype, ComPtr<IArray>* agents);

}  // namespace trellion
