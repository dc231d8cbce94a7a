/*
 * Finds the junctions and edges that must be kept out of dissolving, by walking the elements of
 * the network. For junctions the turns are gone through twice: first to collect the name hashes of
 * their edges, then to compare each edge with the one before it. For edges, the road class
 * attribute decides.
 */
#include "src/dissolve/run/undissolvable.h"

#include "src/containers/chained_hash_map.h"
#include "src/dissolve/chains/string_hash_evaluator.h"

namespace trellion::dissolve {
namespace {

constexpr std::int32_t kRoundabout = 5;

/// The hashes of street names, by the object IDs of their edges.
using EdgeNames = ChainedHashMap<ObjectId, std::int32_t>;

// Element IDs run from 1 up to and including the count. The first failure, from the query or from
// `visit`, ends the walk.
template <class Visit>
HRESULT ForEachTurn(const INetworkQuery& elements, const Visit& visit) {
  const ElementId count = elements.ElementCount(ElementType::Turn);
  for (ElementId id = 1; id <= count; ++id) {
    TurnElement turn;
    RETURN_IF_FAILED(elements.QueryTurn(id, &turn));
    RETURN_IF_FAILED(visit(turn.edges));
  }
  return S_OK;
}

/// Without a name field, all edges have the same name.
HRESULT MapTurnEdgeNames(const InputNetwork& input, EdgeNames& names) {
  std::vector<ObjectId> ids;
  RETURN_IF_FAILED(ForEachTurn(*input.elements, [&](const std::vector<EdgeElement>& edges) {
    HRESULT result = S_OK;
    for (const EdgeElement& edge : edges) {
      // Every edge starts with the same value, -1. Without a name field nothing replaces it, which
      // makes all names compare equal later.
      if (!names.Set(edge.object_id, -1, &result)) ids.push_back(edge.object_id);
    }
    return result;
  }));
  if (input.name_field.empty()) return S_OK;

  const std::int32_t field = input.edges->FindField(input.name_field);
  // Only the name field is asked for, for the edges collected from turns, and each hash replaces
  // the -1 entered above.
  return ForEachRow(*input.edges, {.object_ids = ids, .sub_fields = {input.name_field}},
                    [&](const IRow& row) { return Return(names.Find(row.Id()), HashOfValue(row.Value(field))); });
}

}  // namespace

HRESULT FindUndissolvableJunctions(const InputNetwork& input, std::vector<ObjectId>* junctions) {
  EdgeNames names;
  RETURN_IF_FAILED(MapTurnEdgeNames(input, names));
  const std::int32_t system_source = input.network->Definition().SystemJunctionSource()->id;

  return ForEachTurn(*input.elements, [&](const std::vector<EdgeElement>& edges) {
    // A turn over three edges passes two junctions, each at the start of the edge that follows, so
    // the loop begins with the second edge.
    for (std::size_t i = 1; i < edges.size(); ++i) {
      JunctionElement junction;
      std::vector<EdgeElement> adjacent;
      RETURN_IF_FAILED(input.elements->QueryJunction(edges[i].from_junction, &junction));
      RETURN_IF_FAILED(input.elements->QueryAdjacentEdges(junction.id, nullptr, &adjacent));
      // Both lookups find an entry, because MapTurnEdgeNames went through the same turns. Two
      // different names with equal hashes count as the same, which can only add a junction to the
      // list.
      const bool same_name = *names.Find(edges[i - 1].object_id) == *names.Find(edges[i].object_id);
      // Where names differ, the junction is listed only if exactly two edges meet there. One that
      // several turns pass is added once for each, so the list may hold duplicates.
      if (junction.source_id == system_source && (same_name || adjacent.size() == 2))
        junctions->push_back(junction.object_id);
    }
    return S_OK;
  });
}

HRESULT MarkUndissolvableEdges(const InputNetwork& input, LW::Bitmap* edges) {
  const NetworkDefinition& network = input.network->Definition();
  const std::int32_t road_class =
      network.directions ? network.AttributeId(network.directions->road_class_attribute) : -1;
  // Without directions settings there is no road class to go by; nothing is marked and the result
  // is S_FALSE.
  if (road_class < 0) return S_FALSE;

  const ElementId count = input.elements->ElementCount(ElementType::Edge);
  for (ElementId id = 1; id <= count; ++id) {
    EdgeElement edge;
    Variant value;
    RETURN_IF_FAILED(input.elements->QueryEdge(id, EdgeDirection::Along, &edge));
    RETURN_IF_FAILED(input.elements->AttributeValue(edge, road_class, &value));
    // The mark goes by object ID, not by the element ID that drives the loop.
    if (value.ToInt32() == kRoundabout) edges->Set(edge.object_id);
  }
  return S_OK;
}

}  // namespace trellion::dissolve
