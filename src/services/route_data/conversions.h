#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "host/api/network_units.h"
#include "host/api/tables.h"

namespace trellion::route_data {

/// The attributes by which the travel mode measures a route.
struct CostAttributes {
  String impedance;
  String time;
  String distance;
  NetworkUnits time_units = NetworkUnits::Unknown;
  NetworkUnits distance_units = NetworkUnits::Unknown;
  /// Those three in the network's order, and then the accumulated ones; each once.
  StringArray all;
};

/// Works out one value of the route data from a row of the analysis.
using Conversion = std::function<Variant(const IRow&)>;

Conversion Constant(Variant value);

/// Makes the conversions for the rows of one class. Those that need a field which the class lacks give null.
class Conversions {
 public:
  Conversions(const ITable& source, const CostAttributes& attributes)
      : fields_(source.Fields()), attributes_(attributes) {}

  Conversion CopyFieldValue(StringView field) const;

  // Each of these reads the fields that are named by a prefix and an attribute, in which null counts as 0.
  Conversion CopyAsMinutes(StringView prefix) const;
  Conversion CopyAsMeters(StringView prefix) const;
  /// A JSON object with a member for each cost attribute that has such a field.
  Conversion CopyCostsAsJson(StringView prefix) const;

  // A local time has its twin in a field whose name adds "UTC".
  /// In minutes; 0 unless both are dates.
  Conversion CopyUtcOffsetMinutes(StringView local_time) const;
  /// A local time of the place at which `reference` was read.
  Conversion CopyShiftedToUtc(StringView time, StringView reference) const;

 private:
  Conversion InUnits(StringView field, NetworkUnits from, NetworkUnits to) const;
  /// The attributes that have a field, with its position.
  std::vector<std::pair<String, std::int32_t>> FindCostFields(StringView prefix) const;

  FieldDefs fields_;
  const CostAttributes& attributes_;
};

/// Null unless `time` is a date.
Variant AddMinutesToDate(const Variant& time, double minutes);

}  // namespace trellion::route_data
