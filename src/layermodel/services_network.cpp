/*
 * Holds the network that a routing service offers as a catalog element. FetchServiceInfo asks the
 * service and returns the description without touching the element; LoadServiceInfo then takes
 * that description in. The constructor, LoadServiceInfo, SetDefinition and Assign all pass their
 * definition through Hold, which gives it the fixed traits of a service network. The service's
 * limits are kept beside the definition as JSON and read on demand.
 */
#include "src/layermodel/services_network.h"

#include <algorithm>

#include "src/layermodel/service_description.h"
#include "src/resources/layermodel_texts.h"

namespace trellion {
namespace {

// In metres of Web Mercator, which is why GetRegionExtent refuses to answer for another spatial
// reference.
constexpr Envelope kNorthAmerica = {-14'000'000, 2'500'000, -7'000'000, 6'500'000};

}  // namespace

DEServicesNetworkDataset::DEServicesNetworkDataset(IUnknown* outer) : Implements(outer, kClass) {
  Identify(clsid::kDEServicesNetworkDataset, clsid::kDEServicesNetworkDatasetType);
  if (ComPtr<ISpatialReference> reference; SUCCEEDED(SpatialReferenceFromId(kWebMercator, &reference)))
    SetSpatialReference(reference);
  Hold({});
}

HRESULT DEServicesNetworkDataset::FetchServiceInfo(StringView portal_url, StringView service_name, StringView tool_name,
                                                   String* failed_url, JsonValue* description) {
  // Clears the output first, so that a failed request leaves no older description in it.
  RETURN_IF_FAILED(Return(description, JsonValue()));
  String last_url;
  const HRESULT result = FetchServiceDescription(portal_url, service_name, tool_name, &last_url, description);
  if (FAILED(result) && failed_url) *failed_url = last_url;
  return result;
}

HRESULT DEServicesNetworkDataset::LoadServiceInfo(const JsonValue& description) {
  // Empties the element before reading, so that a description that fails halfway leaves no modes
  // or attributes of the previous service behind. The new definition is built aside and taken over
  // once it is complete.
  Hold({});
  limits_ = description[u"serviceLimits"];
  NetworkDefinition offered;
  RETURN_IF_FAILED(ReadServiceDescription(description, &offered));
  Hold(std::move(offered));
  return S_OK;
}

HRESULT DEServicesNetworkDataset::GetRegionExtent(StringView region, Envelope* extent) {
  if (region.empty()) return E_INVALIDARG;
  RETURN_IF_FAILED(Return(extent, Envelope()));
  if (!SpatialReference() || SpatialReference()->WellKnownId() != kWebMercator) return S_FALSE;
  // A region that is not known gives S_OK with the empty envelope set above, so callers must look
  // at the extent and not just at the result.
  if (EqualsIgnoringCase(region, u"North America")) *extent = kNorthAmerica;
  return S_OK;
}

HRESULT DEServicesNetworkDataset::GetServiceLimit(StringView key, std::int32_t* limit) {
  // A limit that is missing or not a 32-bit integer reads as 0, and so does a negative one: -5
  // gives 0. The caller cannot tell these from a limit of 0.
  const Variant value = limits_[key].Scalar();
  return Return(limit, value.Type() == VT_I4 ? std::max(0, *value.ToInt32()) : 0);
}

HRESULT DEServicesNetworkDataset::SetDefinition(NetworkDefinition definition) {
  if (!definition.sources.empty()) return E_NOTIMPL;
  for (const TravelMode& mode : definition.travel_modes) {
    if (mode.name.empty()) return kUnnamedTravelMode;
    // The lookup by name must lead back to the same mode. For the second of two modes with one
    // name it finds the first, and the addresses differ. These checks come before Hold, so a
    // rejected definition leaves the element as it was.
    if (definition.FindTravelMode(mode.name) != &mode) return kDuplicateTravelMode;
  }
  Hold(std::move(definition));
  return S_OK;
}

HRESULT DEServicesNetworkDataset::Assign(IClone* source) {
  const auto* other = dynamic_cast<DEServicesNetworkDataset*>(As<IDEServicesNetworkDataset>(source).Get());
  if (!other) return E_INVALIDARG;
  // Hold takes its argument by value, so the source keeps its definition.
  Hold(other->definition_);
  limits_ = other->limits_;
  return S_OK;
}

HRESULT DEServicesNetworkDataset::IsEqual(IClone*, bool* equal) {
  RETURN_IF_FAILED(Return(equal, false));
  return E_NOTIMPL;
}

// Rebuilds the definition from scratch and carries over the attributes, the travel modes and the
// default mode; whatever else the argument holds is dropped.
void DEServicesNetworkDataset::Hold(NetworkDefinition offered) {
  // With modes "Walking" and "Trucking" and no default, "Walking" becomes the default. This must
  // run before the modes are moved away below.
  if (offered.default_travel_mode.empty() && !offered.travel_modes.empty())
    offered.default_travel_mode = offered.travel_modes.front().name;
  definition_ = {.type = NetworkType::Service, .buildable = false};
  definition_.attributes = std::move(offered.attributes);
  definition_.travel_modes = std::move(offered.travel_modes);
  definition_.default_travel_mode = std::move(offered.default_travel_mode);
  // Every routing service gives directions, and they start with the same settings as on a local network.
  definition_.directions.emplace();
}

DEServicesNetworkDatasetType::DEServicesNetworkDatasetType(IUnknown* outer) : Implements(outer, kClass) {
  SetTraits({u"DEServicesNetworkDataset",
             LoadText(text::kServicesNetworkDataset),
             clsid::kDEServicesNetworkDatasetType,
             clsid::kDENetworkDataset,
             {IDENetworkDataset::kIid}});
}

HRESULT DEServicesNetworkDatasetType::get_OpenObjectFilters(ComPtr<IArray>* filters) {
  const auto filter = Create<IUnknown>(clsid::kNetworkDatasetFilter);
  return Return(filters, filter ? MakeArray({filter}) : nullptr);
}

}  // namespace trellion
