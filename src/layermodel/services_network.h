/*
 * Declares the catalog element for the network behind a routing service, and the data type that
 * goes with it. The element is filled at run time through LoadServiceInfo or SetDefinition, or
 * copied with Assign. Saving and loading answer S_FALSE, and XML serialization is not implemented.
 */
#pragma once

#include "host/api/network_definition.h"
#include "host/api/value_bases.h"
#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/services_network.h"

namespace trellion {

/// What a service offers can change at any time, so this element saves none of it: a loaded one is empty.
class DEServicesNetworkDataset final
    : public Implements<Unknown, DEGeoDataset, IDEServicesNetworkDataset, IDENetworkDataset> {
 public:
  static constexpr ClassIdentity kClass{u"DEServicesNetworkDataset", clsid::kDEServicesNetworkDataset};
  explicit DEServicesNetworkDataset(IUnknown* outer = nullptr);

  DatasetType Type() const override { return DatasetType::NetworkDataset; }

  HRESULT FetchServiceInfo(StringView portal_url, StringView service_name, StringView tool_name, String* failed_url,
                           JsonValue* description) override;
  HRESULT LoadServiceInfo(const JsonValue& description) override;
  HRESULT GetRegionExtent(StringView region, Envelope* extent) override;
  HRESULT GetServiceLimit(StringView key, std::int32_t* limit) override;

  // Refers to the element's own definition, whose content changes with the next LoadServiceInfo,
  // SetDefinition or Assign.
  const NetworkDefinition& Definition() const override { return definition_; }
  /// Takes the attributes and the travel modes, which must have distinct names. E_NOTIMPL for sources.
  HRESULT SetDefinition(NetworkDefinition definition) override;

  HRESULT Describe(StringView, Variant*) override { return E_NOTIMPL; }
  HRESULT Assign(IClone* source) override;
  HRESULT IsEqual(IClone* other, bool* equal) override;
  HRESULT Save(IStream*, bool) override { return S_FALSE; }
  HRESULT Load(IStream*) override { return S_FALSE; }
  HRESULT Serialize(IXMLSerializeData&) override { return E_NOTIMPL; }
  HRESULT Deserialize(IXMLSerializeData&) override { return E_NOTIMPL; }

 private:
  // The one place that replaces definition_, so its fixed traits need to be kept up there alone.
  void Hold(NetworkDefinition offered);

  // Of type Service, not buildable and with directions present, from construction on.
  NetworkDefinition definition_;
  // The "serviceLimits" part of the description last loaded or copied. SetDefinition leaves it
  // alone.
  JsonValue limits_;
};

// Describes the element to tools as a kind of network dataset, and offers the same catalog filter
// for opening as for saving.
class DEServicesNetworkDatasetType final
    : public Implements<Unknown, GPDataType, ICatalogFilterInfo, IDEServicesNetworkDatasetType> {
 public:
  static constexpr ClassIdentity kClass{u"DEServicesNetworkDatasetType", clsid::kDEServicesNetworkDatasetType};
  explicit DEServicesNetworkDatasetType(IUnknown* outer = nullptr);

  HRESULT get_OpenObjectFilters(ComPtr<IArray>* filters) override;
  HRESULT get_SaveObjectFilters(ComPtr<IArray>* filters) override { return get_OpenObjectFilters(filters); }
};

}  // namespace trellion
