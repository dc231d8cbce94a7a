/*
 * Turns the rows of the barrier classes into barriers on single edges and junctions of the
 * network. `ReadBarriers` goes through the point, line and polygon classes in turn; for each row,
 * `ReadEffect` works out what the barrier does, and `AddPoint` or `AddRanges` where it does it.
 * The results are appended to one `BarrierRows`, with the same effect on every element that a row
 * touches. A row that cannot be used is collected for the report of its class, and the reading
 * goes on.
 */
#include "host/analysis/solvers/barrier_rows.h"

#include <optional>
#include <utility>

#include "host/analysis/solvers/left_out.h"
#include "host/api/network_context.h"

namespace trellion {
namespace {

using Kind = engine::BarrierEffect::Kind;

/// Beside a restriction, a point can only add a cost, and a line or a polygon only scale one. Nothing, with `fault`
/// set, for a type or an amount that cannot be used.
std::optional<engine::BarrierEffect> ReadEffect(const IRow& row, const AmountsReader& amounts_reader, bool scales,
                                                String& fault) {
  const std::int32_t type_field = row.Fields().Find(u"BarrierType");
  // A row without a type counts as 0, a restriction.
  const auto type = static_cast<BarrierType>(row.Integer(type_field).value_or(0));
  if (type == BarrierType::Restriction) return engine::BarrierEffect{Kind::Block};
  if (type != (scales ? BarrierType::ScaledCost : BarrierType::AddedCost)) {
    fault = FieldFault(u"BarrierType", row.Text(type_field),
                       scales ? u"0 (restriction) or 1 (scaled cost)" : u"0 (restriction) or 2 (added cost)");
    return std::nullopt;
  }
  // The amounts 1 and 0 are those that change nothing: a cost scaled by 1, or with 0 added, stays
  // the same.
  std::optional<AttributeAmounts> amounts = amounts_reader.Read(row, scales ? 1 : 0, &fault);
  if (!amounts) return std::nullopt;
  return engine::BarrierEffect{scales ? Kind::Scale : Kind::Add, std::move(*amounts)};
}

LocationStatus AddPoint(const BuiltNetwork& network, const IRow& row, const engine::BarrierEffect& effect,
                        BarrierRows& barriers, String& fault) {
  const Placement placement = PlacementReader(network, row.Fields()).Read(row);
  if (!placement.IsUsable()) {
    fault = placement.fault;
    return placement.status;
  }
  const engine::Location& place = placement.location;
  const NetworkLocation stored = *LocationColumns::In(row.Fields()).Read(row);
  // The edge is looked up even where the placement is a junction, so that `FullEdge` can cover the
  // street there as well.
  const std::optional<engine::EdgeId> edge =
      network.Graph().FindEdge({stored.source_id, stored.source_oid}, stored.position);
  // A full edge spans the fractions 0 to 1. If no edge was found, the barrier falls back to the
  // junction or the single point.
  if (edge && row.Integer(row.Fields().Find(u"FullEdge")).value_or(0) != 0) {
    barriers.on_edges.push_back({*edge, 0, 1, place.heading, effect});
  } else if (place.junction) {
    barriers.on_junctions.push_back({*place.junction, effect});
  } else {
    // Equal fractions, such as 0.3 and 0.3, put the barrier at one point instead of along a
    // stretch.
    barriers.on_edges.push_back({place.edge, place.fraction, place.fraction, place.heading, effect});
  }
  return LocationStatus::Ok;
}

// A feature with neither a junction nor edges adds nothing, and its row still counts as `Ok`.
void AddRange(const engine::Graph& graph, const LocationRange& range, const engine::BarrierEffect& effect,
              BarrierRows& barriers) {
  const engine::FeatureRef feature{range.source_id, range.source_oid};
  if (const auto junction = graph.FindJunction(feature)) barriers.on_junctions.push_back({*junction, effect});

  // Equal positions mean that the barrier crosses the feature at one point. Its two fractions are
  // then equal on each edge, so `from < to` would drop it everywhere. The edge that `FindEdge`
  // names takes it instead, which also keeps a point between two edges from counting twice.
  const bool is_crossing = range.from_position == range.to_position;
  for (const engine::EdgeId id : graph.EdgesOf(feature)) {
    const engine::Edge edge = graph.EdgeAt(id);
    const double from = edge.FractionAt(range.from_position);
    const double to = edge.FractionAt(range.to_position);
    // Other ranges need a stretch of the edge: fractions 0.25 to 0.75 are added, 1 to 1 are not.
    if (is_crossing ? id == graph.FindEdge(feature, range.from_position) : from < to)
      barriers.on_edges.push_back({id, from, to, engine::Heading::Either, effect});
  }
}

// Has the signature of `AddPoint`, so that `ReadBarriers` can pick either one. Ranges that cannot
// be had from the row make it `NotLocated`, while an empty list is `Ok`.
LocationStatus AddRanges(const BuiltNetwork& network, const IRow& row, const engine::BarrierEffect& effect,
                         BarrierRows& barriers, String& /*fault*/) {
  const std::optional<LocationRanges> ranges = RangesOf(row.Value(row.Fields().Find(location_field::kRanges)));
  if (!ranges) return LocationStatus::NotLocated;
  for (const LocationRange& range : *ranges) AddRange(network.Graph(), range, effect, barriers);
  return LocationStatus::Ok;
}

}  // namespace

HRESULT ReadBarriers(const SolveRequest& request, const BuiltNetwork& network, BarrierRows* barriers) {
  using namespace analysis_class;
  for (const StringView class_name : {kPointBarriers, kLineBarriers, kPolygonBarriers}) {
    ComPtr<ITable> table;
    RETURN_IF_FAILED(request.context.OpenClass(class_name, &table));
    const AmountsReader amounts(network.Definition(), table->Fields());
    const auto add = class_name == kPointBarriers ? AddPoint : AddRanges;

    LeftOut left_out(class_name);
    RETURN_IF_FAILED(ForEachRow(*table, {}, [&](const IRow& row) {
      String fault;
      const std::optional<engine::BarrierEffect> effect = ReadEffect(row, amounts, class_name != kPointBarriers, fault);
      const LocationStatus status =
          effect ? add(network, row, *effect, *barriers, fault) : LocationStatus::InvalidValues;
      if (status != LocationStatus::Ok) left_out.Add(row.Id(), row.Text(row.Fields().Find(u"Name")), status, fault);
      return S_OK;
    }));
    RETURN_IF_FAILED(left_out.Report(request));
  }
  return S_OK;
}

}  // namespace trellion
