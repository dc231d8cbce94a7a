#include "src/services/route_data/conversions.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "host/api/json.h"
#include "platform/activation.h"

namespace trellion::route_data {
namespace {

constexpr double kMillisecondsPerMinute = 60'000;

std::optional<double> MinutesBetween(const Variant& from, const Variant& to) {
  if (from.Type() != VT_DATE || to.Type() != VT_DATE) return std::nullopt;
  return static_cast<double>(ToUnixMilliseconds(*to.ToDate()) - ToUnixMilliseconds(*from.ToDate())) /
         kMillisecondsPerMinute;
}

}  // namespace

Conversion Constant(Variant value) {
  return [value = std::move(value)](const IRow&) { return value; };
}

Conversion Conversions::CopyFieldValue(StringView field) const {
  return
      [index = fields_.Find(field)](const IRow& row) { return row.IsNull(index) ? Variant::Null() : row.Value(index); };
}

Conversion Conversions::CopyAsMinutes(StringView prefix) const {
  return InUnits(Concat(prefix, attributes_.time), attributes_.time_units, NetworkUnits::Minutes);
}

Conversion Conversions::CopyAsMeters(StringView prefix) const {
  return InUnits(Concat(prefix, attributes_.distance), attributes_.distance_units, NetworkUnits::Meters);
}

Conversion Conversions::InUnits(StringView field, NetworkUnits from, NetworkUnits to) const {
  const std::int32_t index = fields_.Find(field);
  if (index == kNoField) return Constant(Variant::Null());
  return [=](const IRow& row) { return Variant(ConvertUnits(row.Number(index).value_or(0), from, to)); };
}

std::vector<std::pair<String, std::int32_t>> Conversions::FindCostFields(StringView prefix) const {
  std::vector<std::pair<String, std::int32_t>> costs;
  for (const String& name : attributes_.all) {
    if (const std::int32_t index = fields_.Find(Concat(prefix, name)); index != kNoField)
      costs.emplace_back(name, index);
  }
  return costs;
}

Conversion Conversions::CopyCostsAsJson(StringView prefix) const {
  return [costs = FindCostFields(prefix), json = Create<IJSONObjectRead>(clsid::kJSONObject)](const IRow& row) {
    const ComPtr<IPropertySet> members = MakePropertySet();
    for (const auto& [name, index] : costs) members->SetProperty(name, row.Number(index).value_or(0));
    return Variant(json->ToText(members.Get()));
  };
}

Conversion Conversions::CopyUtcOffsetMinutes(StringView local_time) const {
  const std::int32_t local = fields_.Find(local_time);
  const std::int32_t utc = fields_.Find(Concat(local_time, u"UTC"));
  if (local == kNoField || utc == kNoField) return Constant(Variant::Null());
  return [=](const IRow& row) {
    const double minutes = MinutesBetween(row.Value(utc), row.Value(local)).value_or(0);
    return Variant(static_cast<std::int32_t>(std::floor(minutes + 0.5)));
  };
}

Conversion Conversions::CopyShiftedToUtc(StringView time, StringView reference) const {
  return [index = fields_.Find(time), local = fields_.Find(reference),
          utc = fields_.Find(Concat(reference, u"UTC"))](const IRow& row) {
    const std::optional<double> shift = MinutesBetween(row.Value(local), row.Value(utc));
    return shift ? AddMinutesToDate(row.Value(index), *shift) : Variant::Null();
  };
}

Variant AddMinutesToDate(const Variant& time, double minutes) {
  if (time.Type() != VT_DATE) return Variant::Null();
  return FromUnixMilliseconds(ToUnixMilliseconds(*time.ToDate()) + std::llround(minutes * kMillisecondsPerMinute));
}

}  // namespace trellion::route_data
