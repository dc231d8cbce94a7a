/*
 * Creates the empty output tables: the edges, the override points, the change log and a copy of
 * each table that goes with the network. PlanTables lists the last kind with the treatment its
 * rows need, and SchemaWriter creates each table in the right container. Rows are not written
 * here; the treatments stored in `carried` tell the later steps how to fill the tables.
 */
#include "src/dissolve/run/output_schema.h"

#include <algorithm>
#include <utility>

#include "src/dissolve/edge_source.h"
#include "src/dissolve/messages.h"
#include "src/dissolve/run/field_sets.h"
#include "src/dissolve/run/spatial_index.h"

namespace trellion::dissolve {
namespace {

// What is to become of one table that goes with the network: how its rows are carried over and
// which fields must be indexed.
struct TablePlan {
  String name;
  Treatment treatment;
  /// Fields that get an index, where the input has none on them.
  StringArray indexed = {};
};

/// The tables that go with a network, each once.
std::vector<TablePlan> PlanTables(const NetworkDefinition& network) {
  std::vector<TablePlan> plans;
  const auto add = [&](TablePlan plan) {
    const auto is_same = [&](const TablePlan& other) { return EqualsIgnoringCase(other.name, plan.name); };
    // An unset table name arrives as an empty string and is dropped here, so callers need not test
    // for it. When two settings name the same table, even in different case, the first plan wins,
    // treatment and indexes included.
    if (!plan.name.empty() && std::ranges::none_of(plans, is_same)) plans.push_back(std::move(plan));
  };

  for (const NetworkSource& source : network.sources) {
    if (source.type == SourceType::Turn) add({source.name, Treatment::RemapTurns});
    if (source.type == SourceType::Junction) add({source.name, Treatment::Copy});
  }

  const NetworkDirections directions = network.directions.value_or(NetworkDirections());
  // Signposts are carried only when both of their tables are named.
  if (!directions.signpost_features.empty() && !directions.signpost_streets_table.empty()) {
    add({directions.signpost_features, Treatment::Copy});
    add({directions.signpost_streets_table,
         Treatment::RemapStretches,
         {u"SignpostID", u"Sequence", u"EdgeFCID", u"EdgeFID"}});
  }
  add({directions.road_splits_table, Treatment::RemapStretches, {u"EdgeFCID", u"EdgeFID"}});
  for (const NetworkSource& source : network.sources) {
    if (!source.directions) continue;
    for (const auto& [name, spatial] : source.directions->landmarks) {
      // Spatial landmark tables are copied as they are. Those without a shape name stretches of
      // edges, and so must be remapped.
      add(spatial ? TablePlan{name, Treatment::Copy}
                  : TablePlan{name, Treatment::RemapStretches, {u"AssociationID", u"EdgeFCID", u"EdgeFID"}});
    }
  }

  const auto [historical, live] = network.traffic.value_or(TrafficSettings());
  if (historical && !historical->join_table.empty() && !historical->profiles_table.empty()) {
    add({historical->join_table, Treatment::HistoricalTraffic, {u"EdgeFCID", u"EdgeFID"}});
    add({historical->profiles_table, Treatment::Copy});
  }
  add({network.time_zone.table, Treatment::Copy});
  if (live) add({live->table, Treatment::LiveTraffic});
  return plans;
}

// `wanted` is taken by value because it shrinks as indexes are copied. If the four signpost fields
// are wanted and the input has one index over EdgeFCID and EdgeFID, only SignpostID and Sequence
// get new ones.
HRESULT CopyAttributeIndexes(const ITable& source, ITable& target, StringArray wanted) {
  const auto exists = [&](const String& field) { return target.FindField(field) != kNoField; };
  for (const IndexDef& index : source.Indexes()) {
    // An index is only an aid, so one that cannot be made is done without.
    if (!std::ranges::all_of(index.fields, exists) || FAILED(target.AddIndex(index))) {
      ClearErrorInfo();
      continue;
    }
    std::erase_if(wanted, [&](const String& field) { return ContainsIgnoringCase(index.fields, field); });
  }
  for (const String& field : wanted) {
    // Unlike a copied index, one that is wanted must succeed, or the whole schema fails.
    if (exists(field)) RETURN_IF_FAILED(target.AddIndex({field + u"_idx", {field}}));
  }
  return S_OK;
}

// Holds what the tables have in common: the containers, the messages and the grid sizes. Those
// sizes come from the dissolved edges and serve the copied feature classes too.
class SchemaWriter {
 public:
  SchemaWriter(IWorkspace& workspace, IFeatureDataset& home, IGPMessages& messages, std::vector<double> grid_sizes)
      : workspace_(workspace), home_(home), messages_(messages), grid_sizes_(std::move(grid_sizes)) {}

  /// Feature classes go into the feature dataset, and plain tables beside it.
  template <class Table>
  HRESULT Create(const String& name, const FieldDefs& fields, ComPtr<Table>* table) {
    IDatasetContainer* container = &home_;
    if (fields.Find(FieldType::Geometry) == kNoField) container = &workspace_;
    ComPtr<ITable> created;
    RETURN_IF_FAILED(ReportNameClash(messages_, container->CreateTable(name, fields, &created), name));
    return Query(created, table);
  }

  template <class Table>
  HRESULT CopyTableSchema(const ITable& source, const FieldDefs& fields, const StringArray& indexed,
                          ComPtr<Table>* copy) {
    // The copy has the source's name, so a table of that name in the output ends the run with a
    // name clash.
    RETURN_IF_FAILED(Create(source.Name(), fields, copy));
    RETURN_IF_FAILED(CopyAttributeIndexes(source, **copy, indexed));
    if (const String alias = source.Alias(); !alias.empty()) RETURN_IF_FAILED((*copy)->SetAlias(alias));
    // A plain table gives null here and needs no spatial index.
    const auto features = As<IFeatureClass>(*copy);
    return features ? EnsureSpatialIndex(*features, grid_sizes_) : S_OK;
  }

 private:
  IWorkspace& workspace_;
  IFeatureDataset& home_;
  IGPMessages& messages_;
  std::vector<double> grid_sizes_;
};

}  // namespace

HRESULT CreateOutputSchema(const InputNetwork& input, const FieldDefs& dissolved_fields, IWorkspace& workspace,
                           IGPMessages& messages, OutputSchema* schema) {
  const String home_name = input.network->FeatureDataset()->Name();
  // The feature dataset comes first, because the feature classes below are created inside it.
  RETURN_IF_FAILED(ReportNameClash(
      messages, workspace.CreateFeatureDataset(home_name, input.network->SpatialReference().Get(), &schema->home),
      home_name));

  const FieldDef& shape = dissolved_fields[dissolved_fields.Find(FieldType::Geometry)];
  SchemaWriter writer(workspace, *schema->home, messages, shape.geometry.grid_sizes);
  const auto companion = [&](Text suffix) { return CompanionName(workspace, input.edge_source, suffix); };
  RETURN_IF_FAILED(writer.CopyTableSchema(*input.edges, dissolved_fields, {}, &schema->edges));
  RETURN_IF_FAILED(
      writer.Create(companion(text::kOverrideSuffix), OverrideFields(dissolved_fields), &schema->overrides));

  const FieldDefs log_fields = ChangeLogFields();
  RETURN_IF_FAILED(writer.Create(companion(text::kChangeLogSuffix), log_fields, &schema->change_log));
  // Each input edge has one row in the log, so its ID can be unique. A dissolved edge made of
  // three input edges appears in three rows, so the index on its ID cannot be.
  RETURN_IF_FAILED(schema->change_log->AddIndex(
      {.name = u"OriginalOIDIndex", .fields = {log_fields[kOriginalId].name}, .unique = true}));
  RETURN_IF_FAILED(schema->change_log->AddIndex({u"DissolvedOIDIndex", {log_fields[kDissolvedId].name}}));

  for (const TablePlan& plan : PlanTables(input.network->Definition())) {
    // The reference holds only until the next emplace_back, which may move the entries, so it is
    // taken afresh in each round.
    CarriedTable& table = schema->carried.emplace_back(CarriedTable{.treatment = plan.treatment});
    RETURN_IF_FAILED(input.network->Workspace()->OpenTable(plan.name, &table.input));
    RETURN_IF_FAILED(writer.CopyTableSchema(*table.input, table.input->Fields(), plan.indexed, &table.output));
  }
  return S_OK;
}

}  // namespace trellion::dissolve
