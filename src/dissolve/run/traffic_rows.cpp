/*
 * Moves traffic rows from input edges to the output edges that contain them, joining the rows of
 * neighbouring parts where they agree. TrafficRows goes over an output edge's parts once for each
 * direction of travel, and in each TrafficTable finds the part's row, then either continues the
 * open row or closes it and starts another. Open must come first, then CarryReferencingRows for
 * each output edge, and Flush at the end.
 */
#include "src/dissolve/run/traffic_rows.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace trellion::dissolve {

HRESULT TrafficTable::Open(const CarriedTable& table, const StringArray& compared, StringView summed) {
  input_ = table.input;
  const FieldDefs fields = input_->Fields();
  const ReferenceFields reference = ReferenceFields::Find(fields, u"Edge");
  if (reference.object_id == kNoField) return MissingField(*input_, u"EdgeFID");
  for (const String& name : compared) {
    if (compared_.emplace_back(fields.Find(name)) == kNoField) return MissingField(*input_, name);
  }
  summed_ = fields.Find(summed);

  RETURN_IF_FAILED(ForEachRow(*input_, {}, [&](const IRow& row) {
    // The order of the two positions tells the direction: 0 to 1 is travel the way the edge was
    // drawn, 1 to 0 the other way. Nulls count as 0 and 1.
    const bool rising = row.Number(reference.from).value_or(0) < row.Number(reference.to).value_or(1);
    return records_.Append({row.Integer(reference.object_id).value_or(-1), rising, row.Id()}) ? S_OK : E_OUTOFMEMORY;
  }));
  records_.Sort(CompareThreeWays<Record>);

  output_fields_ = ReferenceFields::Find(table.output->Fields(), u"Edge");
  return output_.Open(fields, *table.output);
}

HRESULT TrafficTable::Find(ObjectId edge, bool rising) {
  // The row ID is what is being looked for, so the search compares only edge and direction. These
  // come first in the sort order of the records, which keeps the search valid.
  const std::int32_t index = records_.BinarySearch(Record{edge, rising}, [](const Record& a, const Record& b) {
    return CompareThreeWays(std::tie(a.edge, a.rising), std::tie(b.edge, b.rising));
  });
  // Without this, a part that has no row would appear to have the row of the part before it.
  found_.Reset();
  return index < 0 ? S_OK : input_->GetRow(records_[static_cast<std::uint32_t>(index)].row, &found_);
}

bool TrafficTable::CanExtend() const {
  if (!found_ || !open_) return !found_ && !open_;
  const auto agrees = [&](std::int32_t field) { return found_->Value(field) == open_->Value(field); };
  // A null and a number cannot be added up, so a row with a null in the summed field joins only
  // others with a null there.
  return std::ranges::all_of(compared_, agrees) && found_->IsNull(summed_) == open_->IsNull(summed_);
}

HRESULT TrafficTable::TakeFound() {
  if (!open_) return Return(&open_, found_);
  if (open_->IsNull(summed_)) return S_OK;
  // Two parts with 1.5 and 2 in the summed field give one row with 3.5. The compared fields need
  // no change, since CanExtend found them equal.
  return open_->SetValue(summed_, open_->Number(summed_).value_or(0) + found_->Number(summed_).value_or(0));
}

HRESULT TrafficTable::Close(std::int32_t edge_class, ObjectId edge, double from, double to) {
  if (!open_) return S_OK;
  // The open row is let go even if loading it fails, so it cannot be written twice or run on into
  // the next output edge.
  RETURN_IF_FAILED(output_.Load(*std::exchange(open_, nullptr)));
  RETURN_IF_FAILED(output_fields_.WriteEdge(output_.Buffer(), edge_class, edge));
  RETURN_IF_FAILED(output_fields_.WriteStretch(output_.Buffer(), from, to));
  return output_.Insert();
}

HRESULT TrafficRows::Open(const NetworkDefinition& network, const OutputSchema& schema) {
  edge_class_ = schema.edges->ClassId();
  const TrafficSettings traffic = network.traffic.value_or(TrafficSettings());
  for (const CarriedTable& table : schema.carried) {
    if (table.treatment == Treatment::HistoricalTraffic && traffic.historical) {
      RETURN_IF_FAILED(tables_.emplace_back().Open(table, traffic.historical->weekday_profile_fields,
                                                   traffic.historical->base_travel_time_field));
    } else if (table.treatment == Treatment::LiveTraffic && traffic.live) {
      StringArray compared = {traffic.live->location_code_field};
      // This field is optional. Leaving it in the list would make TrafficTable::Open fail with a
      // missing field; without it there is nothing to compare, and neighbouring rows join freely.
      if (table.input->FindField(compared.front()) == kNoField) compared.clear();
      RETURN_IF_FAILED(tables_.emplace_back().Open(table, compared, {}));
    }
  }
  return S_OK;
}

HRESULT TrafficRows::CarryReferencingRows(std::span<const EdgePart> parts) {
  if (tables_.empty()) return S_OK;
  RETURN_IF_FAILED(CarryOneWay(parts, true));
  return CarryOneWay(parts, false);
}

HRESULT TrafficRows::Flush() {
  for (TrafficTable& table : tables_) RETURN_IF_FAILED(table.Flush());
  return S_OK;
}

/// The tables' rows begin and end together, since a junction where one of them changes cuts the edge for both.
HRESULT TrafficRows::CarryOneWay(std::span<const EdgePart> parts, bool along) {
  std::size_t first_open = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& [place, junction] = parts[i];
    // A part drawn against the output edge has its directions exchanged: travel along the output
    // edge then needs the part's falling row.
    for (TrafficTable& table : tables_) RETURN_IF_FAILED(table.Find(place.original, along != place.IsReversed()));

    // The first part has no junction before it within the output edge. Later ones are cut at a
    // junction already marked, such as by the pass along the edge when this is the pass against
    // it, or where one table's row cannot continue. All tables are then closed there.
    if (i > 0 && (override_junctions_.Get(junction) || !std::ranges::all_of(tables_, &TrafficTable::CanExtend))) {
      override_junctions_.Set(junction);
      RETURN_IF_FAILED(Close(parts.subspan(first_open, i - first_open), along));
      first_open = i;
    }
    for (TrafficTable& table : tables_) RETURN_IF_FAILED(table.TakeFound());
  }
  // The last run of parts is still open after the loop. `parts` must not be empty, as Close reads
  // the first and last of them.
  return Close(parts.subspan(first_open), along);
}

HRESULT TrafficRows::Close(std::span<const EdgePart> covered, bool along) {
  const Placement& first = covered.front().place;
  const Placement& last = covered.back().place;
  // A reversed part has its larger position in `from`, hence the minimum and maximum. Parts from 0
  // to 0.4 and from 1 to 0.4 give 0 and 1, written as 0 to 1 along the edge and 1 to 0 against it.
  const double low = std::min(first.from, first.to);
  const double high = std::max(last.from, last.to);
  for (TrafficTable& table : tables_)
    RETURN_IF_FAILED(table.Close(edge_class_, first.dissolved, along ? low : high, along ? high : low));
  return S_OK;
}

}  // namespace trellion::dissolve
