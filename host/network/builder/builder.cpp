/*
 * Turns the feature classes of a network into its graph file. `Prepare` binds the sources and must
 * come first. `Build` then reads lines and junctions, connects them, resolves turns against the
 * resulting edges and collects attribute values, so the steps lean on what earlier ones left in
 * `graph_`. The evaluators keep what they computed while rows were read, and `ValuesOf` fetches it
 * by feature once the graph is known. Progress and cancelling run through `Begin`, `Step` and
 * `Report`: a cancel comes back as E_ABORT and ends the build as a failure does.
 */
#include "host/network/builder/builder.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/api/turn_description.h"
#include "host/network/builder/batch_consumer.h"
#include "host/network/builder/turn_resolver.h"
#include "platform/files.h"

namespace trellion {
namespace {

constexpr std::int64_t kStepsPerReport = 4096;
constexpr std::size_t kShapesPerBatch = 1024;
constexpr double kToleranceOfUnknownUnits = 0.001;

// The result is either an entry of the source or a static empty subtype, never a temporary, so a
// `ShapeRecord` can keep its address while batches pass between threads.
const SourceSubtype& SubtypeOf(const NetworkSource& source, std::optional<std::int32_t> code) {
  static const SourceSubtype kNone;
  const auto found = std::ranges::find(source.subtypes, code, &SourceSubtype::code);
  return found == source.subtypes.end() ? kNone : *found;
}

/// Why the graph could not be written, or nothing once it is. Safe on any thread, since it reports no failure itself.
std::optional<engine::GraphError> WriteGraphFile(const engine::GraphData& graph, const std::string& path) {
  try {
    engine::WriteGraph(graph, path);
    return std::nullopt;
  } catch (const engine::GraphError& error) {
    return error;
  }
}

// Assigning a new vector gives the memory back, which `clear` would not. A NaN is not equal to 0,
// so a column that holds one is kept.
void DropIfZero(std::vector<double>& column) {
  if (std::ranges::all_of(column, [](double value) { return value == 0; })) column = std::vector<double>();
}

}  // namespace

HRESULT NetworkBuilder::Prepare() {
  for (NetworkSource& definition : definition_.sources) {
    // The map constructs each `Source` in place and never moves it, so references to it stay good
    // as more are added. `BindSource` has to run before the evaluators are prepared, because their
    // fields come from the class that it binds.
    Source& source = sources_.try_emplace(definition.id, definition_, definition).first->second;
    RETURN_IF_FAILED(BindSource(*network_.FeatureDataset(), definition_.elevation_model, definition, &source));
    RETURN_IF_FAILED(source.evaluators.Prepare(network_, source.features->Fields()));
  }
  return S_OK;
}

HRESULT NetworkBuilder::Build(const String& graph_file) {
  RETURN_IF_FAILED(ConnectFeatures());
  // Built, it would be reported as built, yet nothing could be solved or dissolved on it.
  if (graph_.edges.empty()) {
    return Failure(E_FAIL, Format(u"The network %s has no usable edges: its edge sources hold no feature that is a line "
                                  u"of some length. Add such streets, then build it again.",
                                  network_.Name()));
  }
  RETURN_IF_FAILED(ResolveTurns());
  // This has to follow both connecting and resolving, since `ValuesOf` makes its columns from the
  // final edges, junctions and turns. The attributes enter the graph in the definition's order.
  for (std::size_t attribute = 0; attribute < definition_.attributes.size(); ++attribute) {
    graph_.attributes.push_back(ValuesOf(attribute));
  }
  // The graph holds them now.
  for (auto& [id, source] : sources_) source.evaluators.ForgetValues();
  // The graph file needs nothing of the junction class, so it is written meanwhile. A build that fails after it has
  // begun waits for it, and the undone transaction sweeps the file away. The thread's allocations cannot reuse what
  // reading freed on this one, so that goes back to the system first, which keeps the peak of a large build lower.
  malloc_trim(0);
  // From here until `get` returns, `graph_` must not change, because the other thread reads it
  // without a lock. `WriteSystemJunctions` only reads its junctions. The path is converted before
  // the thread starts, so the thread does not refer to the caller's string.
  std::future<std::optional<engine::GraphError>> graph_written =
      std::async(std::launch::async, [this, path = ToUtf8(graph_file)] { return WriteGraphFile(graph_, path); });
  RETURN_IF_FAILED(WriteSystemJunctions());
  RETURN_IF_FAILED(Begin(kWritingGraph));
  if (const std::optional<engine::GraphError> fault = graph_written.get()) return GraphFailure(*fault);
  // The stage has a single step, so this one reports 100 percent, and does so only after the file
  // is known to be written. A cancel can still arrive with this report.
  return Step();
}

HRESULT NetworkBuilder::GraphFailure(const engine::GraphError& fault) const {
  // The graph file is the network's own business: a user who finds no room is told of the network.
  const StringView no_room = NoRoomReason(fault.SystemError());
  if (no_room.empty()) return Failure(E_FAIL, FromUtf8(fault.what()));
  // Figures are given only for a full disk, and only when the amount of free space is known, which
  // a negative count denies. Other reasons for having no room are given in words alone.
  const bool has_figures = no_room == NoRoomReason(ENOSPC) && fault.BytesFree() >= 0;
  return Failure(E_FAIL, Format(u"Cannot build the network \"%s\" in \"%s\": %s.", network_.Name(),
                                network_.Workspace()->CatalogPath(),
                                has_figures ? DiskFullWith(fault.BytesNeeded(), fault.BytesFree()) : String(no_room)));
}

// Unlike `Build`, this accepts a graph without edges.
HRESULT NetworkBuilder::Sketch(const String& graph_file) {
  RETURN_IF_FAILED(ConnectFeatures());
  return WriteGraph(graph_file);
}

HRESULT NetworkBuilder::Begin(const Stage& stage, std::int64_t steps) {
  stage_ = &stage;
  // At least one step, even when the sources hold no rows, because `Report` divides by it.
  steps_ = std::max<std::int64_t>(steps, 1);
  steps_done_ = 0;
  return Report();
}

// Counts the rows of the given source types in advance, so that one stage can span several
// sources. The steps match only if the stage then calls `Step` once for each of those rows.
HRESULT NetworkBuilder::Begin(const Stage& stage, std::initializer_list<SourceType> sources_to_read) {
  std::int64_t steps = 0;
  for (const auto& [id, source] : sources_) {
    if (std::ranges::count(sources_to_read, source.definition.type) == 0) continue;
    std::int32_t rows = 0;
    RETURN_IF_FAILED(source.features->RowCount({}, &rows));
    steps += rows;
  }
  return Begin(stage, steps);
}

HRESULT NetworkBuilder::Step() {
  // With 10000 steps it reports at 4096, 8192 and 10000. Between reports a cancel goes unnoticed,
  // so a larger interval makes cancelling slower.
  return ++steps_done_ % kStepsPerReport == 0 || steps_done_ == steps_ ? Report() : S_OK;
}

HRESULT NetworkBuilder::Report() {
  if (!progress_) return S_OK;
  // Multiplying before dividing keeps the integer share from falling to 0. At step 4096 of 10000,
  // writing junctions (55 to 85) gives 30 * 4096 / 10000 = 12, and 67 is reported.
  const std::int64_t within = (stage_->last_percent - stage_->first_percent) * steps_done_ / steps_;
  RETURN_IF_FAILED(progress_->ReportProgress(stage_->name, stage_->first_percent + static_cast<std::int32_t>(within)));
  bool cancelled = false;
  RETURN_IF_FAILED(progress_->get_Cancelled(&cancelled));
  return cancelled ? E_ABORT : S_OK;
}

/// Evaluates each feature of a source and hands it to `visit`, read with `fields` besides those the evaluators need.
template <typename Visit>
HRESULT NetworkBuilder::Read(Source& source, StringArray fields, const Visit& visit) {
  const StringArray& evaluated = source.evaluators.RequiredFields();
  fields.insert(fields.end(), evaluated.begin(), evaluated.end());
  return ForEachRow(*source.features, {.sub_fields = std::move(fields)}, [&](IRow& row) {
    // The results stay in the evaluators, under the object ID, until `Build` has them forgotten.
    RETURN_IF_FAILED(source.evaluators.Evaluate(row, log_));
    visit(engine::FeatureRef{source.definition.id, row.Id()}, row);
    return Step();
  });
}

HRESULT NetworkBuilder::ConnectFeatures() {
  const ComPtr<ISpatialReference> reference = network_.SpatialReference();
  Connectivity connectivity({.tolerance = reference ? reference->XYTolerance() : kToleranceOfUnknownUnits,
                             .geographic = reference && reference->IsGeographic(),
                             .levels_from_z = definition_.elevation_model == ElevationModel::ZCoordinates,
                             .system_junction_source = definition_.SystemJunctionSource()->id},
                            log_);
  // Both types share one stage, as they are read in one loop in order of source ID.
  RETURN_IF_FAILED(Begin(kReading, {SourceType::Edge, SourceType::Junction}));
  for (auto& [id, source] : sources_) {
    const SourceType type = source.definition.type;
    if (type == SourceType::Edge || type == SourceType::Junction) RETURN_IF_FAILED(ReadShapes(source, connectivity));
  }
  RETURN_IF_FAILED(Begin(kConnecting));
  // Connecting waits for the last source, because a feature read late may cut a line read early.
  // It consumes `connectivity`, which must not be used afterwards.
  graph_ = std::move(connectivity).Connect();
  return S_OK;
}

// Reads a source once, both evaluating its features and adding their shapes to `connectivity`.
// Scripts that need the feature itself run while its row is current, on this thread. The others
// need only their input values, which can be copied, so they run on a second thread.
HRESULT NetworkBuilder::ReadShapes(Source& source, Connectivity& connectivity) {
  const NetworkSource& definition = source.definition;
  const FieldDefs all_fields = source.features->Fields();
  const std::int32_t shape_field = all_fields.Find(FieldType::Geometry);
  const ConnectivityFields& fields = source.fields;
  StringArray names;
  for (const std::int32_t field : {shape_field, fields.from_elevation, fields.to_elevation, fields.subtype}) {
    if (field != kNoField) names.push_back(all_fields[field].name);
  }
  const auto place = [&](const ShapeRecord& record, const Shape& shape) {
    if (definition.type == SourceType::Edge) {
      // An edge source connects in its first group alone, while a junction takes all its groups
      // and can so join them. In both cases the subtype's own connectivity goes before that of the
      // source.
      connectivity.Add(Connectivity::Line{record.feature, definition.groups.front(),
                                          record.subtype->edge_connectivity.value_or(definition.edge_connectivity),
                                          record.from_level, record.to_level},
                       shape);
    } else {
      connectivity.Add(
          Connectivity::JunctionFeature{
              record.feature, definition.groups,
              record.subtype->junction_connectivity.value_or(definition.junction_connectivity), record.from_level},
          shape);
    }
  };
  // Most sources have none of these fields, and a million lookups of nothing take a tenth of a second.
  const auto level = [&](const IRow& row, std::int32_t field) {
    return field == kNoField ? kNoLevel : row.Number(field).value_or(kNoLevel);
  };
  const auto record_of = [&](const IRow& row) {
    const std::optional<std::int32_t> subtype = fields.subtype == kNoField ? std::nullopt : row.Integer(fields.subtype);
    return ShapeRecord{engine::FeatureRef{definition.id, row.Id()}, &SubtypeOf(definition, subtype),
                       level(row, fields.from_elevation), level(row, fields.to_elevation)};
  };
  const Shape no_shape;
  // The row holds the geometry while it is the current one.
  const auto shape_of = [&](const IRow& row) -> const Shape& {
    const ComPtr<IGeometry> geometry = GeometryOf(row.Value(shape_field));
    // A row without geometry gives an empty shape, which `Connectivity` logs and leaves out, so
    // the build goes on.
    return geometry ? geometry->Coordinates() : no_shape;
  };
  if (source.evaluators.NeedsFeatures()) {
    return Read(source, std::move(names),
                [&](engine::FeatureRef, const IRow& row) { place(record_of(row), shape_of(row)); });
  }

  // Evaluating and connecting take a third of the time that reading does, so they are done beside it. Each shape is
  // copied into a batch that comes back to be filled again, so that no memory passes from one thread to the other.
  SourceEvaluators& evaluators = source.evaluators;
  const std::size_t inputs = evaluators.InputCount();
  // The consumer is declared after everything that its function refers to. On an early return its
  // destructor therefore joins the thread while those objects still exist. In this branch
  // `connectivity` is filled on the consumer's thread alone.
  BatchConsumer<ShapeBatch> consumer([&](ShapeBatch& batch) {
    for (std::size_t i = 0; i < batch.records.size(); ++i) {
      // The inputs of all records lie in one array, one after another. With 3 inputs, record 2 has
      // the values 6 to 8.
      const std::span<const script::Value> values(batch.inputs.data() + i * inputs, inputs);
      RETURN_IF_FAILED(evaluators.Evaluate(batch.records[i].feature.object_id, values, log_));
      place(batch.records[i], batch.shapes[i]);
    }
    return S_OK;
  });
  const StringArray& evaluated = evaluators.RequiredFields();
  names.insert(names.end(), evaluated.begin(), evaluated.end());
  ShapeBatch batch;
  RETURN_IF_FAILED(ForEachRow(*source.features, {.sub_fields = std::move(names)}, [&](IRow& row) {
    const std::size_t at = batch.records.size();
    batch.records.push_back(record_of(row));
    // `Clear` empties the records but leaves the shapes, so a batch that comes back may have more
    // shapes than records. A shape is added only where none is left at this index; otherwise the
    // old one is overwritten and its arrays are used again.
    if (batch.shapes.size() == at) batch.shapes.emplace_back();
    const Shape& shape = shape_of(row);
    Shape& copy = batch.shapes[at];
    copy.type = shape.type;
    copy.has_z = shape.has_z;
    copy.has_m = shape.has_m;
    copy.points.assign(shape.points.begin(), shape.points.end());
    copy.breaks.assign(shape.breaks.begin(), shape.breaks.end());
    // Grows the array by one record's inputs, which are then filled in as its last ones.
    batch.inputs.resize(batch.inputs.size() + inputs);
    evaluators.ReadInputs(row, std::span(batch.inputs).last(inputs));
    // `Add` replaces the full batch with an empty one, so the next row starts again at index 0. It
    // also returns a failure of the consumer, which ends the reading early.
    if (batch.records.size() == kShapesPerBatch) RETURN_IF_FAILED(consumer.Add(batch));
    return Step();
  }));
  // The last batch is rarely full. Without this its features would be missing from the graph.
  if (!batch.records.empty()) RETURN_IF_FAILED(consumer.Add(batch));
  // Connecting may start only after this wait, since the thread may still be adding shapes. A
  // failure in the last batches also surfaces only here.
  return consumer.Finish();
}

HRESULT NetworkBuilder::ResolveTurns() {
  RETURN_IF_FAILED(Begin(kResolvingTurns, {SourceType::Turn}));
  const TurnResolver resolver(definition_, graph_.edges, log_);
  for (auto& [id, source] : sources_) {
    if (source.definition.type != SourceType::Turn) continue;
    const FieldDefs fields = source.features->Fields();
    const TurnDescription description(fields);
    StringArray names;
    for (const FieldDef& field : fields) {
      // `TurnDescription` reads its columns from the row, so all fields but the shape are asked
      // for.
      if (field.type != FieldType::Geometry) names.push_back(field.name);
    }
    const auto resolve = [&](engine::FeatureRef feature, const IRow& row) {
      // A turn that cannot be resolved is skipped and does not fail the build.
      if (auto turn = resolver.Resolve(feature, description.Read(row))) graph_.turns.push_back(std::move(*turn));
    };
    RETURN_IF_FAILED(Read(source, std::move(names), resolve));
  }
  return S_OK;
}

engine::AttributeData NetworkBuilder::ValuesOf(std::size_t attribute) {
  const auto value = [&](engine::FeatureRef feature, EdgeDirection direction = EdgeDirection::Along) {
    return sources_.at(feature.source).evaluators.Value(attribute, direction, feature.object_id);
  };
  const bool is_cost = definition_.attributes[attribute].usage == AttributeUsage::Cost;

  engine::AttributeData data{.name = ToUtf8(definition_.attributes[attribute].name)};
  data.arcs.reserve(2 * graph_.edges.size());
  for (const engine::Edge& edge : graph_.edges) {
    // Each edge gives two values in this order, so edge i has its value along at 2 * i and the one
    // against at 2 * i + 1.
    for (const EdgeDirection direction : {EdgeDirection::Along, EdgeDirection::Against}) {
      // The edges of a split feature share its cost by length.
      const double whole = value(edge.feature, direction);
      // An edge from 0.25 to 0.75 of a feature that costs 12 gets 6. A negative cost is left
      // whole: it means impassable, and a share of 0 would make it free. Values that are not costs
      // hold for every part alike.
      data.arcs.push_back(is_cost && whole > 0 ? whole * (edge.to_position - edge.from_position) : whole);
    }
  }
  for (const engine::Junction& junction : graph_.junctions) data.junctions.push_back(value(junction.feature));
  for (const engine::TurnData& turn : graph_.turns) data.turns.push_back(value(turn.feature));
  for (std::vector<double>* column : {&data.arcs, &data.junctions, &data.turns}) DropIfZero(*column);
  return data;
}

HRESULT NetworkBuilder::WriteSystemJunctions() {
  RETURN_IF_FAILED(Begin(kWritingJunctions, std::ssize(graph_.junctions)));
  const std::int32_t source = definition_.SystemJunctionSource()->id;
  const bool has_z = definition_.elevation_model == ElevationModel::ZCoordinates;
  IFeatureClass& features = *sources_.at(source).features;
  RETURN_IF_FAILED(features.Truncate());

  ComPtr<IInsertCursor> cursor;
  RETURN_IF_FAILED(features.OpenInsertCursor(&cursor));
  const ComPtr<IRowBuffer> row = features.CreateRowBuffer();
  for (const auto& [feature, point] : graph_.junctions) {
    // The step is counted before junctions of other sources are skipped, because the stage was
    // begun with the number of all junctions.
    RETURN_IF_FAILED(Step());
    if (feature.source != source) continue;
    RETURN_IF_FAILED(row->SetShape(PointShape({point.x, point.y, point.z}, has_z)));
    // The ID has to be the one that the graph already holds for this junction, or the graph would
    // refer to other rows.
    RETURN_IF_FAILED(cursor->InsertWithId(*row, feature.object_id));
  }
  return cursor->Flush();
}

HRESULT NetworkBuilder::WriteGraph(const String& path) {
  RETURN_IF_FAILED(Begin(kWritingGraph));
  const std::optional<engine::GraphError> fault = WriteGraphFile(graph_, ToUtf8(path));
  return fault ? GraphFailure(*fault) : S_OK;
}

}  // namespace trellion
