/*
 * Turns a row's stored location fields into a place in the graph, and its "Attr_" fields into
 * amounts. Both readers look up their field indexes in their constructors and then use them for
 * row after row. PlacementReader::Read checks the row's own values before it asks the graph for
 * the element, so a wrong value is reported even where the element is gone as well.
 */
#include "host/analysis/solvers/placement.h"

#include <cmath>
#include <utility>

#include "platform/format.h"

namespace trellion {
namespace {

Placement Invalid(StringView field, StringView value, StringView allowed) {
  Placement placement;
  placement.Refuse(field, value, allowed);
  return placement;
}

}  // namespace

String FieldFault(StringView field, StringView value, StringView allowed) {
  return Format(u"has the %s %s, which must be %s", field, value.empty() ? StringView(u"(empty)") : value, allowed);
}

void Placement::Refuse(StringView field, StringView value, StringView allowed) {
  status = LocationStatus::InvalidValues;
  fault = FieldFault(field, value, allowed);
}

CurbApproach Placement::CurbFrom(engine::Arc arc) const {
  if (location.junction) return CurbApproach::Either;
  // Along the edge with the place on its right, and against the edge with the place on its left,
  // both give OnTheRight: turning the vehicle round swaps the sides.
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
  // The cast accepts whatever number is stored, so the range is tested here. Where the field gives
  // nothing, the value is already 0, which passes.
  if (curb < CurbApproach::Either || curb > CurbApproach::NoUTurn) {
    return Invalid(location_field::kCurbApproach, row.Text(curb_),
                   u"0 (either side), 1 (right side), 2 (left side) or 3 (no U-turn)");
  }
  // A share of a feature's length beyond its ends is a wrong value, whether or not the feature is there.
  if (!(0 <= stored->position && stored->position <= 1))
    return Invalid(location_field::kPosition, row.Text(columns_.position), u"from 0 to 1");
  const std::optional<engine::Location> location = ToGraphLocation(network_.Graph(), *stored, curb);
  if (!location) return {LocationStatus::ElementMissing};

  // Of an earlier status, only what the locator found still holds.
  const bool displaced = row.Integer(status_) == static_cast<std::int32_t>(LocationStatus::NearestIsClosed);
  // A stored Late, for example, starts again as Ok.
  return {displaced ? LocationStatus::NearestIsClosed : LocationStatus::Ok, *location, stored->side, curb};
}

AmountsReader::AmountsReader(const NetworkDefinition& network, const FieldDefs& fields) {
  for (const NetworkAttribute& attribute : network.attributes) {
    names_.push_back(u"Attr_" + attribute.name);
    // Both lists follow the order of the network's attributes, which is what makes an amount's
    // position its attribute ID.
    fields_.push_back(fields.Find(names_.back()));
  }
}

std::optional<AttributeAmounts> AmountsReader::Read(const IRowBuffer& row, double neutral, String* fault) const {
  AttributeAmounts amounts;
  amounts.reserve(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    amounts.push_back(row.Number(fields_[i]).value_or(neutral));
    // NaN is not less than 0, so it is isfinite that catches it.
    if (amounts.back() < 0 || !std::isfinite(amounts.back())) {
      if (fault)
        *fault = Format(u"has the %s %s, which must be a number of 0 or more", names_[i], row.Text(fields_[i]));
      return std::nullopt;
    }
  }
  return amounts;
}

}  // namespace trellion
