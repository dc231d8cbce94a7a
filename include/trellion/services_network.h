#pragma once

#include <cstdint>

#include "host/api/json.h"
#include "host/api/shape.h"

namespace trellion {

/// The data element that stands in for a network dataset when a routing service does the solving. Its travel modes and
/// attributes are read through `IDENetworkDataset`.
struct IDEServicesNetworkDataset : IUnknown {
  static constexpr Guid kIid = "EDE6BA32-B721-4A4F-A937-C4FAB6B30A1D"_guid;

  /// Asks the portal's routing utilities about one task of a service. `failed_url`, which may be null, receives the
  /// address that did not answer.
  virtual HRESULT FetchServiceInfo(StringView portal_url, StringView service_name, StringView tool_name,
                                   String* failed_url, JsonValue* description) = 0;
  /// Replaces all that the element holds.
  virtual HRESULT LoadServiceInfo(const JsonValue& description) = 0;
  /// In the element's coordinates, and empty for a region that is not known. S_FALSE unless those are Web Mercator.
  virtual HRESULT GetRegionExtent(StringView region, Envelope* extent) = 0;
  /// A limit of the task, such as "maximumStops"; 0 where it sets none.
  virtual HRESULT GetServiceLimit(StringView key, std::int32_t* limit) = 0;
};

/// Marks the data type of that element.
struct IDEServicesNetworkDatasetType : IUnknown {
  static constexpr Guid kIid = "E88694BC-92DB-42AB-B8C6-F7882AB52071"_guid;
};

}  // namespace trellion
