#include "host/analysis/solvers/placement.h"

#include <cmath>

namespace trellion {

CurbApproach Placement::CurbFrom(engine::Arc arc) const {
  if (location.junction) return CurbApproach::Either;
  return engine::IsAlong(arc) == (side == SideOfEdge::Right) ? CurbApproach::OnTheRight : CurbApproach::OnTheLeft;
}

PlacementReader::PlacementReader(const BuiltNetwork& network, const FieldDefs& fields)
    : network_(network),
      columns_(LocationColumns::In(fields)),
      curb_(fields.Find(location_field::kCurbApproach)),
      status_(fields.Find(location_field::kStatus)) {}

Placement PlacementReader::Read(const IRowBuffer& row) const {
  const std::optional<NetworkLocation> stored = columns_.Read(row);
  if (!stored || !stored->IsLocated()) return {LocationStatus::NotLocated};
  const auto curb = static_cast<CurbApproach>(row.Integer(curb_).value_or(0));
  if (curb < CurbApproach::Either || curb > CurbApproach::NoUTurn) return {LocationStatus::InvalidValues};
  // A share of a feature's length beyond its ends is a wrong value, whether or not the feature is there.
  if (!(0 <= stored->position && stored->position <= 1)) return {LocationStatus::InvalidValues};
  const std::optional<engine::Location> location = ToGraphLocation(network_.Graph(), *stored, curb);
  if (!location) return {LocationStatus::ElementMissing};

  // Of an earlier status, only what the locator found still holds.
  const bool displaced = row.Integer(status_) == static_cast<std::int32_t>(LocationStatus::NearestIsClosed);
  return {displaced ? LocationStatus::NearestIsClosed : LocationStatus::Ok, *location, stored->side, curb};
}

AmountsReader::AmountsReader(const NetworkDefinition& network, const FieldDefs& fields) {
  for (const NetworkAttribute& attribute : network.attributes)
    fields_.push_back(fields.Find(u"Attr_" + attribute.name));
}

std::optional<AttributeAmounts> AmountsReader::Read(const IRowBuffer& row, double neutral) const {
  AttributeAmounts amounts;
  amounts.reserve(fields_.size());
  for (const std::int32_t field : fields_) {
    amounts.push_back(row.Number(field).value_or(neutral));
    if (amounts.back() < 0 || !std::isfinite(amounts.back())) return std::nullopt;
  }
  return amounts;
}

}  // namespace trellion
