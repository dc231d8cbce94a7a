#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "host/api/network_definition.h"
#include "host/api/value_bases.h"
#include "platform/object.h"

namespace trellion {

/// The data element of a network dataset. In a stream or an XML document its definition is a template.
class DENetworkDataset final : public ComObject<DEGeoDataset, IDENetworkDataset, INetworkTemplate> {
 public:
  DENetworkDataset() { Identify(clsid::kDENetworkDataset, clsid::kDENetworkDatasetType); }

  DatasetType Type() const override { return DatasetType::NetworkDataset; }
  /// A new path forgets the definition of the old one.
  GPMessage SetAsText(StringView text) override;

  const NetworkDefinition& Definition() const override { return definition_; }
  HRESULT SetDefinition(NetworkDefinition definition) override { return Return(&definition_, std::move(definition)); }

  HRESULT ReadTemplate(std::string_view xml) override;
  HRESULT WriteTemplate(std::string* xml) const override;

  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, bool* equal) override;
  HRESULT Save(IStream* stream, bool clear_dirty) override;
  HRESULT Load(IStream* stream) override;
  HRESULT Serialize(IXMLSerializeData& data) override;
  HRESULT Deserialize(IXMLSerializeData& data) override;

 private:
  HRESULT SaveDefinition(String* text) const;
  HRESULT LoadDefinition(const String& text);

  NetworkDefinition definition_;
};

class NetworkDatasetFilter final : public ComObject<ICatalogFilter> {
 public:
  bool Admits(DatasetType type) const override { return type == DatasetType::NetworkDataset; }
};

}  // namespace trellion
