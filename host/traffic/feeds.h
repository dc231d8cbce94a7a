#pragma once

#include <map>

#include "host/api/traffic.h"

// Reads the catalogue and the providers' feeds, which docs/traffic.md describes.
namespace trellion::traffic {

struct CatalogueEntry {
  TrafficProvider provider;
  String feed;  ///< A URL or an absolute folder.
  bool offers_data = true;
  bool offers_incidents = true;
};

/// No providers when there is no catalogue.
HRESULT ReadCatalogue(std::vector<CatalogueEntry>* entries);

struct SegmentSpeed {
  String segment;
  double kilometers_per_hour = 0;
};

/// A region's speeds, by the minutes from now at which they begin to hold.
using Forecast = std::map<std::int32_t, std::vector<SegmentSpeed>>;

struct Incident {
  String id;
  String type;
  String severity;
  String description;
  Coordinate position;  ///< Longitude and latitude.
  std::optional<Date> start_utc;
  std::optional<Date> end_utc;
};

/// Both fail with one of the `traffic_error` codes, unless they are cancelled.
HRESULT DownloadForecast(const TrafficRequest& request, StringView region, ITrackCancel* cancel, Forecast* forecast);
HRESULT DownloadIncidents(const TrafficRequest& request, StringView region, ITrackCancel* cancel,
                          std::vector<Incident>* incidents);

}  // namespace trellion::traffic
