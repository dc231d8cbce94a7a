/*
 * Answers questions about a built network by element id: its junctions, edges and turns, the edges
 * around a junction and the attribute values of an edge. Callers count elements from 1 and the
 * engine's graph counts from 0, so ids are shifted on the way in and out. Inside, an edge and its
 * direction travel together as an arc, which ElementOf turns back into an edge element. Attribute
 * values are fetched from the network when first asked for and then kept.
 */
#include "host/network/network_query.h"

#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "platform/object.h"

namespace trellion {
namespace {

template <typename Id>
ElementId ElementIdOf(Id id) {
  return static_cast<ElementId>(Index(id)) + 1;
}

// Whatever is not Against counts as Along, Both included. Edge 5 taken Against becomes the arc
// against engine edge 4.
engine::Arc ArcOf(ElementId edge, EdgeDirection direction) {
  const auto id = static_cast<engine::EdgeId>(edge - 1);
  return direction == EdgeDirection::Against ? Against(id) : Along(id);
}

Variant Typed(AttributeDataType type, double value) {
  // NaN stands for a missing value and must be caught first, as it has no integer to be converted
  // to.
  if (std::isnan(value)) return Variant::Null();
  switch (type) {
    case AttributeDataType::Integer:
      // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
      return static_cast<std::int32_t>(std::round(value));
    case AttributeDataType::Float:
      return static_cast<float>(value);
    case AttributeDataType::Boolean:
      return value != 0;
    case AttributeDataType::Double:
      break;
  }
  return value;
}

class NetworkQuery final : public ComObject<INetworkQuery> {
 public:
  explicit NetworkQuery(std::shared_ptr<const BuiltNetwork> network)
      : network_(std::move(network)), columns_(network_ ? network_->Definition().attributes.size() : 0) {}

  std::int32_t ElementCount(ElementType type) const override {
    if (!network_) return 0;
    if (type == ElementType::Junction) return static_cast<std::int32_t>(Graph().JunctionCount());
    return static_cast<std::int32_t>(type == ElementType::Edge ? Graph().EdgeCount() : Graph().TurnCount());
  }

  HRESULT QueryJunction(ElementId id, JunctionElement* junction) const override {
    if (!Has(ElementType::Junction, id)) return E_INVALIDARG;
    const auto& [feature, point] = Graph().JunctionAt(static_cast<engine::JunctionId>(id - 1));
    return Return(junction, JunctionElement{{id, feature.source, feature.object_id}, {point.x, point.y, point.z}});
  }

  HRESULT QueryEdge(ElementId id, EdgeDirection direction, EdgeElement* edge) const override {
    return Has(ElementType::Edge, id) ? Return(edge, ElementOf(ArcOf(id, direction))) : E_INVALIDARG;
  }

  HRESULT QueryTurn(ElementId id, TurnElement* turn) const override {
    if (!Has(ElementType::Turn, id)) return E_INVALIDARG;
    const auto turn_id = static_cast<engine::TurnId>(id - 1);
    const engine::FeatureRef feature = Graph().TurnFeature(turn_id);
    TurnElement element{{id, feature.source, feature.object_id}};
    for (const engine::Arc arc : Graph().TurnArcs(turn_id)) element.edges.push_back(ElementOf(arc));
    return Return(turn, std::move(element));
  }

  HRESULT FindEdge(std::int32_t source_id, ObjectId object_id, double position, EdgeElement* edge) const override {
    // There is no id to check with Has here, so a null network is caught by this test.
    const auto found = network_ ? Graph().FindEdge({source_id, object_id}, position) : std::nullopt;
    return found ? Return(edge, ElementOf(Along(*found))) : E_INVALIDARG;
  }

  HRESULT QueryAdjacentEdges(ElementId junction, const EdgeElement* arriving,
                             std::vector<EdgeElement>* edges) const override {
    if (!Has(ElementType::Junction, junction)) return E_INVALIDARG;
    // The arc that leads straight back is left out: after arriving by edge 7 Along, edge 7 Against
    // is skipped. Without an arriving edge this is empty, which equals no arc, so every link is
    // returned.
    const auto way_back = arriving ? std::optional(Reverse(ArcOf(arriving->id, arriving->direction))) : std::nullopt;
    edges->clear();
    for (const engine::Link& link : Graph().LinksFrom(static_cast<engine::JunctionId>(junction - 1))) {
      if (link.arc != way_back) edges->push_back(ElementOf(link.arc));
    }
    return S_OK;
  }

  HRESULT AttributeValue(const EdgeElement& edge, std::int32_t attribute_id, Variant* value) override {
    // An attribute's id is its position in the definition. A negative id turns into a huge index
    // and fails the range check.
    const auto index = static_cast<std::size_t>(attribute_id);
    if (!Has(ElementType::Edge, edge.id) || index >= columns_.size()) return E_INVALIDARG;
    const NetworkAttribute& attribute = network_->Definition().attributes[index];
    // If fetching fails the slot stays empty, and the next call tries again.
    if (!columns_[index]) {
      AttributeColumns columns;
      RETURN_IF_FAILED(network_->Values(attribute.name, {}, &columns));
      columns_[index] = std::move(columns);
    }
    return Return(value, Typed(attribute.data_type, columns_[index]->values.Of(ArcOf(edge.id, edge.direction))));
  }

 private:
  const engine::Graph& Graph() const { return network_->Graph(); }
  // A null network has no elements, so this refuses every id before Graph() could dereference the
  // null pointer.
  bool Has(ElementType type, ElementId id) const { return id >= 1 && id <= ElementCount(type); }

  EdgeElement ElementOf(engine::Arc arc) const {
    const engine::Edge edge = Graph().EdgeAt(EdgeOf(arc));
    const NetworkElement element{ElementIdOf(EdgeOf(arc)), edge.feature.source, edge.feature.object_id};
    const ElementId from = ElementIdOf(edge.from);
    const ElementId to = ElementIdOf(edge.to);
    if (IsAlong(arc)) return {element, EdgeDirection::Along, from, to, edge.from_position, edge.to_position};
    // Seen from the other side, both the ends and the positions trade places: an edge from 0.2 to
    // 0.8 runs from 0.8 to 0.2.
    return {element, EdgeDirection::Against, to, from, edge.to_position, edge.from_position};
  }

  // Must stay declared before `columns_`, whose initial size is read from this member.
  std::shared_ptr<const BuiltNetwork> network_;
  std::vector<std::optional<AttributeColumns>> columns_;  ///< For each attribute, once it has been asked for.
};

}  // namespace

ComPtr<INetworkQuery> MakeNetworkQuery(std::shared_ptr<const BuiltNetwork> network) {
  return MakeObject<NetworkQuery>(std::move(network));
}

}  // namespace trellion
