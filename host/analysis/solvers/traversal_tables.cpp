/*
 * Records the junctions, edges and turns that results travel, as rows of three tables. `Create`
 * makes the tables, then `StartRoute` and the `Add` calls fill them, and `Flush` ends the writing.
 * Each `Add` fills the row of its element type through `Identify` and leaves the route, the
 * sequence and the costs to `Insert`. `TraversableResult` runs these steps when elements are first
 * asked for, with `Traverse` of the derived class supplying the content, and keeps the tables for
 * later calls.
 */
#include "host/analysis/solvers/traversal_tables.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "host/analysis/solvers/line_shapes.h"
#include "host/api/catalog.h"

namespace trellion {
namespace {

/// The classes whose rows routes visit. Their source IDs count down from -1, clear of the network's.
constexpr std::array kSiteClasses{analysis_class::kStops, analysis_class::kFacilities, analysis_class::kIncidents};

// Stops get -1, facilities -2 and incidents -3. `FindSource` turns the IDs back into names by the
// same list, so reordering the list changes the IDs that are written.
std::int32_t SourceIdOf(StringView class_name) {
  return -1 - static_cast<std::int32_t>(std::ranges::find(kSiteClasses, class_name) - kSiteClasses.begin());
}

}  // namespace

HRESULT TraversalTables::Create() {
  const StringArray attributes = network_.Settings().ReportedAttributes();
  for (const ElementType type : {ElementType::Junction, ElementType::Edge, ElementType::Turn}) {
    const FieldDefs fields = TraversalFields(type, attributes, network_.SpatialReference(), network_.Graph().HasZ());
    RETURN_IF_FAILED(CreateRecordSet(fields, &tables_[Slot(type)]));
    RETURN_IF_FAILED(rows_[Slot(type)].Open(*tables_[Slot(type)]));
  }
  return S_OK;
}

// The sequence starts anew for each route, but the three tables share it: a junction, an edge and
// a turn added in turn get 1, 2 and 3. Merging the tables by route and sequence thus restores the
// order of travel.
void TraversalTables::StartRoute(ObjectId id) {
  route_id_ = id;
  sequence_ = 0;
}

HRESULT TraversalTables::Add(const engine::PathStep& step, const engine::Totals& cumulative) {
  return std::visit([&](const auto& element) { return Insert(Describe(element), step.amounts, cumulative); },
                    step.element);
}

HRESULT TraversalTables::Add(const Site& site, const engine::Totals& amounts, const engine::Totals& cumulative) {
  OutputRows& rows = Identify(ElementType::Junction, {SourceIdOf(site.class_name), site.id}, std::nullopt);
  rows.SetShape(PointShape(site.point, network_.Graph().HasZ()), network_.SpatialReference());
  return Insert(rows, amounts, cumulative);
}

HRESULT TraversalTables::Flush() {
  for (OutputRows& rows : rows_) RETURN_IF_FAILED(rows.Flush());
  return S_OK;
}

OutputRows& TraversalTables::Describe(const engine::Stretch& stretch) {
  const engine::EdgeId id = engine::EdgeOf(stretch.arc);
  const engine::Edge edge = network_.Graph().EdgeAt(id);
  OutputRows& rows = Identify(ElementType::Edge, edge.feature, engine::Index(id));
  rows.Set(u"FromPosition", edge.PositionAt(stretch.from));
  rows.Set(u"ToPosition", edge.PositionAt(stretch.to));
  rows.SetShape(StreetLine(network_.Graph(), {&stretch, 1}), network_.SpatialReference());
  return rows;
}

OutputRows& TraversalTables::Describe(engine::JunctionId junction) {
  const auto& [feature, point] = network_.Graph().JunctionAt(junction);
  OutputRows& rows = Identify(ElementType::Junction, feature, engine::Index(junction));
  rows.SetShape(PointShape({point.x, point.y, point.z}, network_.Graph().HasZ()), network_.SpatialReference());
  return rows;
}

OutputRows& TraversalTables::Describe(engine::TurnId turn) {
  return Identify(ElementType::Turn, network_.Graph().TurnFeature(turn), engine::Index(turn));
}

// Element IDs count from 1, so the element with index 0 gets 1. A site is no element of the
// network, so it passes no index and its ID is set to null.
OutputRows& TraversalTables::Identify(ElementType type, engine::FeatureRef feature, std::optional<std::size_t> index) {
  OutputRows& rows = rows_[Slot(type)];
  rows.Set(u"SourceID", feature.source);
  rows.Set(u"SourceOID", feature.object_id);
  rows.Set(u"ElementID", index ? Variant(static_cast<ElementId>(*index + 1)) : Variant::Null());
  return rows;
}

HRESULT TraversalTables::Insert(OutputRows& rows, const engine::Totals& amounts, const engine::Totals& cumulative) {
  rows.Set(u"RouteID", route_id_);
  rows.Set(u"Sequence", ++sequence_);
  rows.SetAmounts(u"Attr_", network_.CostAttributes(), amounts);
  rows.SetAmounts(u"Cumul_", network_.CostAttributes(), cumulative);
  return rows.Insert();
}

HRESULT TraversableResult::Elements(ElementType type, ITrackCancel* cancel, ComPtr<ITable>* table) {
  // `Slot` turns the type into an array index without a check of its own, so a type outside the
  // range has to be turned away here.
  if (type < ElementType::Junction || type > ElementType::Turn) return E_INVALIDARG;
  if (!tables_) {
    // The tables stay in a local until they are flushed. If a step fails or is cancelled,
    // `tables_` remains empty and the next call traverses again, rather than handing out
    // half-filled tables.
    auto tables = std::make_unique<TraversalTables>(*network_);
    RETURN_IF_FAILED(tables->Create());
    RETURN_IF_FAILED(Traverse(*tables, cancel));
    RETURN_IF_FAILED(tables->Flush());
    tables_ = std::move(tables);
  }
  return Return(table, tables_->Table(type));
}

// The network's own sources are tried first, then the classes of sites. An ID that belongs to
// neither is an invalid argument.
HRESULT TraversableResult::FindSource(std::int32_t source_id, TraversalSource* source) const {
  if (const NetworkSource* found = network_->Definition().FindSourceById(source_id))
    return Return(source, TraversalSource{found->name, TraversalSource::Kind::Network});
  for (const StringView class_name : kSiteClasses) {
    if (SourceIdOf(class_name) == source_id)
      return Return(source, TraversalSource{String(class_name), TraversalSource::Kind::AnalysisClass});
  }
  return E_INVALIDARG;
}

}  // namespace trellion
