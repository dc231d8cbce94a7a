#pragma once

#include <map>
#include <memory>

#include "engine/search/location.h"
#include "host/api/network_dataset.h"
#include "host/network/built_network.h"
#include "platform/date.h"

namespace trellion {

/// Gives a day to a time that has none: a time alone falls on the day of `base`, and a time on a weekday on the first
/// such day from then on. Any other date stays as it is.
Date OnRealDay(Date time, Date base);
/// Whether `OnRealDay` leaves the date alone.
bool HasRealDay(Date time);

/// The time zones of a network's places. Where the network names none, local time is UTC.
class TimeZones {
 public:
  HRESULT Load(INetworkDataset& network, std::shared_ptr<const BuiltNetwork> built);

  Date ToLocal(Date utc, const engine::Location& place) const;
  Date ToUtc(Date local, const engine::Location& place) const;

 private:
  StringView ZoneAt(const engine::Location& place) const;

  std::shared_ptr<const BuiltNetwork> built_;
  String default_zone_;
  AttributeColumns zone_ids_;
  std::map<double, String> zones_by_id_;
};

}  // namespace trellion
