#pragma once

#include <optional>
#include <vector>

#include "host/api/gp_messages.h"
#include "host/api/tables.h"
#include "platform/cancel.h"

namespace trellion {

namespace traffic_error {
inline constexpr HRESULT kLoginRefused = ResultCode(0x80045001);
inline constexpr HRESULT kDownloadFailed = ResultCode(0x80045003);
}  // namespace traffic_error

/// The kind of the providers that take a key in place of a user name and password.
inline constexpr Guid ApiKeyProviderID = "AE41A359-7951-42E8-BA38-0D288A3B8D45"_guid;

struct TrafficProviderID {
  Guid kind;
  String name;
};

/// Stands for `ITrafficProvider` {391064B9-7300-415C-AA2A-6E84DA040714}; a region, `ITrafficRegion`
/// {6FD696C7-61E3-4580-A70D-C834E6D6F90A}, is its name.
struct TrafficProvider {
  TrafficProviderID id;
  StringArray regions;
  /// In minutes.
  std::optional<std::int32_t> default_update_interval;
  std::optional<std::int32_t> default_prediction_cutoff;
  std::optional<std::int32_t> default_maximum_file_age;
};

/// Stands for the class {18C02CE6-2B89-4F73-A36E-C50053720B02} with `ITrafficCredential`
/// {EFB550C2-C1EE-4726-AC0E-AF6FA1F7E642}.
struct TrafficCredential {
  String user_name;
  String password;
};

/// What both downloads ask of whom.
struct TrafficRequest {
  TrafficProviderID provider;
  TrafficCredential credential;
  StringArray regions;
};

enum class SpeedUnit : std::int32_t { MilesPerHour = 30, KilometersPerHour = 31 };

/// The times are in minutes.
struct TrafficDataOptions {
  String output_folder;
  std::int32_t update_interval = 0;
  std::int32_t prediction_cutoff = 0;
  bool compress = false;
  std::optional<std::int32_t> maximum_file_age;
  SpeedUnit speed_unit = SpeedUnit::MilesPerHour;
};

/// Polygons with a text field that names their time zone; no class means no local times.
struct TimeZoneBoundaries {
  ComPtr<IFeatureClass> zones;
  String id_field;
};

struct ITrafficProviderCatalog : IUnknown {
  static constexpr Guid kIid = "87304630-162C-4B91-9BA8-047A20CF4C42"_guid;

  virtual HRESULT get_DataProviders(std::vector<TrafficProvider>* providers) = 0;
  virtual HRESULT get_IncidentProviders(std::vector<TrafficProvider>* providers) = 0;
};

// A failed download changes nothing, and says why in a warning.

struct ITrafficDataUpdate : IUnknown {
  static constexpr Guid kIid = "1B88A70A-FCB0-46A4-ACFB-877659B4383B"_guid;

  virtual HRESULT UpdateTrafficData(const TrafficRequest& request, const TrafficDataOptions& options,
                                    IGPMessages& messages, ITrackCancel* cancel) = 0;
};

struct ITrafficIncidentsUpdate : IUnknown {
  static constexpr Guid kIid = "2382A025-4DF2-4054-BBEC-71C345F58BDE"_guid;

  /// Replaces the rows of this provider's requested regions.
  virtual HRESULT UpdateTrafficIncidents(const TrafficRequest& request, const TimeZoneBoundaries& boundaries,
                                         IFeatureClass& incidents, IGPMessages& messages, ITrackCancel* cancel) = 0;
  virtual HRESULT GetIncidentsFields(const TrafficProviderID& provider, FieldDefs* fields) = 0;
};

namespace clsid {
inline constexpr Guid kTrafficProviderService = "337FF811-81EE-4960-8E62-D389DB4E50F6"_guid;
}

}  // namespace trellion
