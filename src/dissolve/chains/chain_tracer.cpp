#include "src/dissolve/chains/chain_tracer.h"

#include <algorithm>
#include <ranges>

#include "src/containers/chained_hash_map.h"
#include "src/dissolve/chains/scratch_network.h"
#include "src/dissolve/settings.h"

namespace trellion::dissolve {
namespace {

bool IsFeatureEnd(double position) { return position == 0 || position == 1; }

/// Whether `next` is the very next piece of the same feature, of the several that meet where a line crosses itself.
bool Continues(const EdgeElement& edge, const EdgeElement& next) {
  return next.object_id == edge.object_id && next.direction == edge.direction && next.from_position == edge.to_position;
}

}  // namespace

/// What the chain being traced has taken. It is made afresh for each chain, because emptying a map takes as long as the
/// longest chain that it ever held.
struct ChainTracer::Reached {
  ChainedHashMap<ElementId, bool> junctions;
  ChainedHashMap<ObjectId, bool> features;

  void Add(const EdgeElement& edge) {
    junctions.Set(edge.to_junction, true);
    features.Set(edge.object_id, true);
  }
};

/// What a walk finds at a junction, besides the edge by which it came.
struct ChainTracer::Meeting {
  std::optional<EdgeElement> next;
  int same_level_ends = 0;
  int same_name_ends = 0;    ///< Of those on the same level.
  bool is_overpass = false;  ///< Some feature ends on another level, or runs through.
};

ChainTracer::ChainTracer(INetworkQuery& network, std::int32_t system_junction_source, LW::Bitmap& marked_junctions)
    : network_(network),
      system_junction_source_(system_junction_source),
      marked_junctions_(marked_junctions),
      overpasses_(GetOverpassLogPath()) {}

HRESULT ChainTracer::WriteChains(ObjectId highest_id, ChainFile& file) {
  const ElementId edge_count = network_.ElementCount(ElementType::Edge);
  for (ElementId id = 1; id <= edge_count; ++id) {
    if (visited_edges_.Get(id)) continue;
    EdgeElement start;
    RETURN_IF_FAILED(network_.QueryEdge(id, EdgeDirection::Along, &start));
    if (used_features_.Get(start.object_id)) continue;

    Chain chain;
    if (!isolated_features_.Get(start.object_id)) RETURN_IF_FAILED(TraceChain(start, &chain));
    if (chain.size() < 2) chain = {{start.object_id}};
    for (const ChainLink& link : chain) used_features_.Set(link.feature);
    RETURN_IF_FAILED(file.WriteChainRecord(chain));
  }

  // A line without length has no edge here. It may yet be a lift between two levels, and must not be lost.
  for (ObjectId feature = 1; feature <= highest_id; ++feature) {
    if (!used_features_.Get(feature)) RETURN_IF_FAILED(file.WriteChainRecord({{feature}}));
  }
  return file.Flush();
}

/// The chain runs from the far end beyond the start edge's head, back through that edge, to the other far end.
HRESULT ChainTracer::TraceChain(const EdgeElement& start, Chain* chain) {
  EdgeElement reversed;
  RETURN_IF_FAILED(network_.QueryEdge(start.id, EdgeDirection::Against, &reversed));
  Reached reached;
  reached.Add(start);
  reached.Add(reversed);
  visited_edges_.Set(start.id);

  Walk forward = {start};
  Walk backward;
  bool closed = false;
  RETURN_IF_FAILED(ExtendChain(start, reached, forward, &closed));
  if (!closed) RETURN_IF_FAILED(ExtendChain(reversed, reached, backward, &closed));

  const auto add = [&](const EdgeElement& edge, EdgeDirection along_chain) {
    if (chain->empty() || chain->back().feature != edge.object_id)
      chain->push_back({edge.object_id, edge.direction == along_chain});
  };
  for (const EdgeElement& edge : std::views::reverse(forward)) add(edge, EdgeDirection::Against);
  for (const EdgeElement& edge : backward) add(edge, EdgeDirection::Along);
  return S_OK;
}

HRESULT ChainTracer::ExtendChain(EdgeElement edge, Reached& reached, Walk& walk, bool* closed) {
  while (true) {
    JunctionElement junction;
    RETURN_IF_FAILED(network_.QueryJunction(edge.to_junction, &junction));
    if (junction.source_id != system_junction_source_) return S_OK;

    Meeting meeting;
    RETURN_IF_FAILED(FindContinuation(edge, &meeting));
    if (!meeting.next) return S_OK;
    const EdgeElement& next = *meeting.next;
    if (reached.junctions.Find(next.to_junction) || visited_edges_.Get(next.id)) {
      *closed = true;
      DropLastFeature(walk);
      return S_OK;
    }

    if (IsFeatureEnd(edge.to_position)) {
      if (meeting.is_overpass) overpasses_.Add(junction);
      if (meeting.is_overpass || reached.features.Find(next.object_id)) return S_OK;
      if (meeting.same_level_ends > 1) marked_junctions_.Set(junction.id);
    }

    visited_edges_.Set(next.id);
    reached.Add(next);
    walk.push_back(next);
    edge = next;
  }
}

/// Inside a feature the walk follows that feature. At its end it needs exactly one other end of the same name.
HRESULT ChainTracer::FindContinuation(const EdgeElement& arriving, Meeting* meeting) {
  RETURN_IF_FAILED(network_.QueryAdjacentEdges(arriving.to_junction, &arriving, &adjacent_));
  if (std::ranges::count(adjacent_, arriving.object_id, &EdgeElement::object_id) >= 2)
    isolated_features_.Set(arriving.object_id);

  for (const EdgeElement& leaving : adjacent_) {
    if (!IsFeatureEnd(arriving.to_position)) {
      if (Continues(arriving, leaving)) meeting->next = leaving;
    } else if (IsFeatureEnd(leaving.from_position)) {
      RETURN_IF_FAILED(CompareEnd(arriving, leaving, *meeting));
    } else {
      meeting->is_overpass = true;
    }
  }
  if (meeting->same_name_ends > 1) meeting->next.reset();
  return S_OK;
}

HRESULT ChainTracer::CompareEnd(const EdgeElement& arriving, const EdgeElement& leaving, Meeting& meeting) {
  Variant own;
  Variant other;
  RETURN_IF_FAILED(network_.AttributeValue(arriving, kToZElevation, &own));
  RETURN_IF_FAILED(network_.AttributeValue(leaving, kFromZElevation, &other));
  if (own != other) return Return(&meeting.is_overpass, true);
  ++meeting.same_level_ends;

  RETURN_IF_FAILED(network_.AttributeValue(arriving, kMerge, &own));
  RETURN_IF_FAILED(network_.AttributeValue(leaving, kMerge, &other));
  if (own != other) return S_OK;
  ++meeting.same_name_ends;
  if (!used_features_.Get(leaving.object_id)) meeting.next = leaving;
  return S_OK;
}

/// Gives the feature back, whole, to start or join a later chain.
void ChainTracer::DropLastFeature(Walk& walk) {
  const ObjectId last = walk.empty() ? 0 : walk.back().object_id;
  for (; !walk.empty() && walk.back().object_id == last; walk.pop_back()) visited_edges_.Clear(walk.back().id);
}

}  // namespace trellion::dissolve
