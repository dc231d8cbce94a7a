/*
 * Converts between UTC and the local time of a place on the network, and gives a day to times that
 * lack one. `Load` has to succeed first: it keeps the built network and checks the zone names that
 * it reads. Both conversions then find their zone through `ZoneAt`, which falls back on the
 * network's default zone, and they return the time unchanged when there is no zone or the
 * conversion gives no result.
 */
#include "host/analysis/solvers/time_zones.h"

#include <cmath>
#include <utility>

#include "host/api/solvers.h"
#include "host/api/workspaces.h"

namespace trellion {
namespace {

constexpr double kDaysPerWeek = 7;

HRESULT CheckZone(StringView zone) {
  if (zone.empty() || UtcToLocal(UtcNow(), zone)) return S_OK;
  return Failure(solve_error::kInvalidInput,
                 Concat(u"The network's time zone \"", zone, u"\" is unknown. Use a name such as Europe/Berlin."));
}

}  // namespace

bool HasRealDay(Date time) { return time.days < 0 || time.days >= 1 + kDaysPerWeek; }

// With a base of 45000.75, a Wednesday evening, 0.5 and 4.5 both become 45000.5, and 2.5 becomes
// 45005.5, noon on the next Monday. Counting from the start of the base's day keeps a time on that
// day even if it is earlier than the base.
Date OnRealDay(Date time, Date base) {
  if (HasRealDay(time)) return time;
  const Date base_day = StartOfDay(base);
  if (time.days < 1) return AddDays(base_day, time.days);
  // Days 1 to 7 are Sunday to Saturday in the calendar too, so whole weeks keep the weekday.
  return AddDays(time, kDaysPerWeek * std::ceil((base_day.days - std::floor(time.days)) / kDaysPerWeek));
}

HRESULT TimeZones::Load(INetworkDataset& network, std::shared_ptr<const BuiltNetwork> built) {
  built_ = std::move(built);
  const TimeZoneSettings& settings = built_->Definition().time_zone;
  default_zone_ = settings.name;
  RETURN_IF_FAILED(CheckZone(default_zone_));
  if (settings.attribute.empty() || settings.table.empty()) return S_OK;

  RETURN_IF_FAILED(built_->Values(settings.attribute, {}, &zone_ids_));
  ComPtr<ITable> table;
  RETURN_IF_FAILED(network.Workspace()->OpenTable(settings.table, &table));
  const std::int32_t name_field = table->FindField(u"ZoneName");
  return ForEachRow(*table, {}, [&](IRow& row) { return CheckZone(zones_by_id_[row.Id()] = row.Text(name_field)); });
}

StringView TimeZones::ZoneAt(const engine::Location& place) const {
  if (zones_by_id_.empty()) return default_zone_;
  engine::Arc arc = engine::Along(place.edge);
  if (place.junction) {
    const auto links = built_->Graph().LinksFrom(*place.junction);
    if (links.empty()) return default_zone_;
    arc = links.front().arc;
  }
  const double id = zone_ids_.values.Of(arc);
  // NaN must not reach `find`: it is neither less nor greater than a key, so the map would take it
  // for a match.
  const auto zone = std::isnan(id) ? zones_by_id_.end() : zones_by_id_.find(id);
  return zone == zones_by_id_.end() || zone->second.empty() ? default_zone_ : zone->second;
}

Date TimeZones::ToLocal(Date utc, const engine::Location& place) const {
  const StringView zone = ZoneAt(place);
  return zone.empty() ? utc : UtcToLocal(utc, zone).value_or(utc);
}

Date TimeZones::ToUtc(Date local, const engine::Location& place) const {
  const StringView zone = ZoneAt(place);
  return zone.empty() ? local : LocalToUtc(local, zone).value_or(local);
}

}  // namespace trellion
