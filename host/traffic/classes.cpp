/*
 * Offers the traffic feeds as one COM service, and registers it under its class identifier. The
 * provider lists are read from the catalogue on each call, while the two updates pass their
 * request on and send the outcome through `Explain`. The service itself keeps no state between
 * calls.
 */
#include "host/traffic/classes.h"

#include "host/traffic/feeds.h"
#include "host/traffic/incidents.h"
#include "host/traffic/speed_files.h"
#include "platform/activation.h"

namespace trellion {
namespace {

using traffic::CatalogueEntry;

class TrafficProviderService final
    : public ComObject<ITrafficProviderCatalog, ITrafficDataUpdate, ITrafficIncidentsUpdate> {
 public:
  HRESULT get_DataProviders(std::vector<TrafficProvider>* providers) override {
    return List(&CatalogueEntry::offers_data, providers);
  }
  HRESULT get_IncidentProviders(std::vector<TrafficProvider>* providers) override {
    return List(&CatalogueEntry::offers_incidents, providers);
  }

  HRESULT UpdateTrafficData(const TrafficRequest& request, const TrafficDataOptions& options, IGPMessages& messages,
                            ITrackCancel* cancel) override {
    return Explain(traffic::UpdateSpeedFiles(request, options, cancel), messages);
  }

  HRESULT UpdateTrafficIncidents(const TrafficRequest& request, const TimeZoneBoundaries& boundaries,
                                 IFeatureClass& incidents, IGPMessages& messages, ITrackCancel* cancel) override {
    return Explain(traffic::UpdateIncidents(request, boundaries, incidents, cancel), messages);
  }

  // The provider is not looked at, so the fields are the same for all of them.
  HRESULT GetIncidentsFields(const TrafficProviderID&, FieldDefs* fields) override {
    return traffic::IncidentFields(fields);
  }

 private:
  // `offers` picks the flag to filter by, so a provider that offers both kinds is in both lists.
  // If the catalogue cannot be read, `providers` is left as it was.
  static HRESULT List(bool CatalogueEntry::*offers, std::vector<TrafficProvider>* providers) {
    std::vector<CatalogueEntry> entries;
    RETURN_IF_FAILED(traffic::ReadCatalogue(&entries));
    providers->clear();
    for (const CatalogueEntry& entry : entries)
      if (entry.*offers) providers->push_back(entry.provider);
    return S_OK;
  }

  /// The tools report these failures by a code alone.
  static HRESULT Explain(HRESULT result, IGPMessages& messages) {
    // The warning is an addition: the code still goes back unchanged, so the caller sees the
    // failure too.
    if (result == traffic_error::kLoginRefused || result == traffic_error::kDownloadFailed)
      messages.AddText(DescribeFailure(result), Severity::Warning);
    return result;
  }
};

}  // namespace

void RegisterTrafficClasses() { RegisterHostClass<TrafficProviderService>(clsid::kTrafficProviderService); }

}  // namespace trellion
