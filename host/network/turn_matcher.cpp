/*
 * Finds the chain of network edges that a drawn turn runs along, and writes it to the turn's row.
 * `Prepare` comes first: it finds the network dataset that lists the turn class as a source,
 * sketches a graph of it in a scratch folder, and keeps the opened graph with the queries, field
 * description and radius. `Match` uses these for each line, and has `Reference` turn each matched
 * run into a class, an object and a position.
 */
#include "host/network/turn_matcher.h"

#include <algorithm>

#include "host/network/builder/builder.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

/// How far a vertex of a turn may lie from its street.
constexpr double kRadiusInMeters = 5;

// A turn class outside a feature dataset has nothing to search, so it ends in the same failure as
// one that no network lists.
HRESULT FindOwningNetwork(IFeatureClass& turns, ComPtr<INetworkDataset>* network) {
  const ComPtr<IFeatureDataset> home = turns.FeatureDataset();
  for (const DatasetEntry& entry : home ? home->Contents() : std::vector<DatasetEntry>()) {
    if (entry.type != DatasetType::NetworkDataset) continue;
    ComPtr<IDataset> dataset;
    RETURN_IF_FAILED(home->OpenNetwork(entry.name, &dataset));
    RETURN_IF_FAILED(Query(dataset, network));
    for (const NetworkSource& source : (*network)->Definition().sources)
      if (source.type == SourceType::Turn && EqualsIgnoringCase(source.name, turns.Name())) return S_OK;
  }
  return Failure(
      E_FAIL,
      Format(u"%s is not a turn source of any network dataset, so there are no streets to match it to.", turns.Name()));
}

}  // namespace

HRESULT TurnGeometryMatcher::Prepare(IFeatureClass& turns) {
  ComPtr<INetworkDataset> network;
  RETURN_IF_FAILED(FindOwningNetwork(turns, &network));
  definition_ = network->Definition();
  // The builder gets a definition without attributes. The sources stay, because `Reference` looks
  // up class identifiers in them.
  definition_.attributes.clear();
  NetworkBuilder builder(*network, definition_, nullptr);
  RETURN_IF_FAILED(builder.Prepare());

  // The mapping outlives the file.
  const ScratchFolder folder;
  if (folder.Path().empty()) return Failure(E_FAIL, u"There is no temporary folder to work in.");
  const String file = JoinPath(folder.Path(), u"sketch.graph");
  RETURN_IF_FAILED(builder.Sketch(file));
  try {
    graph_ = engine::Graph::Open(ToUtf8(file));
  } catch (const engine::GraphError& error) {
    return Failure(E_FAIL, FromUtf8(error.what()));
  }
  queries_.emplace(*graph_);
  description_.emplace(turns.Fields());
  const ComPtr<ISpatialReference> reference = network->SpatialReference();
  // The radius is in units of the network's coordinates: at 0.3048 meters per unit, 5 meters
  // become about 16.4. With a geographic reference, or none, the 5 is passed on undivided.
  radius_ = reference && !reference->IsGeographic() ? kRadiusInMeters / reference->MetersPerUnit() : kRadiusInMeters;
  return S_OK;
}

HRESULT TurnGeometryMatcher::Match(IGeometry* line, IRowBuffer& turn) {
  if (!graph_) return E_UNEXPECTED;
  if (!line || line->Coordinates().IsEmpty()) return Failure(E_FAIL, u"The turn has no line.");
  std::vector<engine::Point> points;
  for (const Coordinate& point : line->Coordinates().points) points.push_back({point.x, point.y});

  const engine::LineMatch match = engine::MatchLine(*graph_, *queries_, points, radius_);
  if (match.problem == engine::LineMatch::Problem::OffTheNetwork)
    return Failure(E_FAIL, Format(u"Vertex %d of the turn is more than %s meters from any edge.", match.vertex + 1,
                                  kRadiusInMeters));
  // `match.vertex` counts from zero and is the later of the two: a value of 3 is reported as
  // vertices 3 and 4.
  if (match.problem == engine::LineMatch::Problem::NotConnected)
    return Failure(E_FAIL, Format(u"The edges under vertices %d and %d of the turn are not connected.", match.vertex,
                                  match.vertex + 1));
  if (match.runs.size() < TurnDescription::kFewestEdges) return Failure(E_FAIL, u"The turn lies on only one edge.");

  TurnEdges edges{engine::IsAlong(match.runs.front().arc), {}};
  for (const engine::LineMatch::Run& run : match.runs) edges.edges.push_back(Reference(run, edges.edges.empty()));
  return description_->Write(edges, turn);
}

/// The position lies under the line, and near the end at which the turn meets the edge: on a loop that tells the
/// direction.
TurnEdge TurnGeometryMatcher::Reference(const engine::LineMatch::Run& run, bool is_first) const {
  // A first run from 0.2 to 1 gives 0.4, held to 0.25, so its share is 0.75; a later run would get
  // 0.25. The lower bound keeps even a run of no length off the very end of the edge.
  const double from_end = std::clamp((run.to - run.from) / 2, 0.001, 0.25);
  const double share = is_first ? 1 - from_end : from_end;
  const engine::Edge edge = graph_->EdgeAt(engine::EdgeOf(run.arc));
  const auto source = std::ranges::find(definition_.sources, edge.feature.source, &NetworkSource::id);
  return {source->class_id, edge.feature.object_id, edge.PositionAt(engine::IsAlong(run.arc) ? share : 1 - share)};
}

}  // namespace trellion
