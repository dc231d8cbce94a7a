#pragma once

#include <string>
#include <string_view>

#include "host/api/network_definition.h"
#include "host/api/workspaces.h"
#include "platform/text.h"

namespace trellion {

/// What a workspace's catalog keeps of a network: its template, with one more attribute.
struct NetworkRecord {
  NetworkDefinition definition;
  /// What `SourceVersions` gave when the network was last built.
  String built_from = {};
};

HRESULT EncodeNetworkRecord(StringView name, const NetworkRecord& record, std::string* bytes);
HRESULT DecodeNetworkRecord(std::string_view bytes, NetworkRecord* record);

/// A text that changes whenever a source is edited, replaced, added or lost.
String SourceVersions(IFeatureDataset& home, const NetworkDefinition& definition);

}  // namespace trellion
