#pragma once

#include <memory>
#include <span>

#include "engine/graph/graph.h"
#include "engine/graph/graph_writer.h"
#include "host/api/network_dataset.h"
#include "host/api/network_definition.h"
#include "host/network/attribute_values.h"
#include "platform/com.h"

namespace trellion {

/// The values of one attribute under given parameter values. A negative cost is `kImpassable`, a restriction applies
/// where its value is not 0, and a descriptor is NaN where it is null.
struct AttributeColumns {
  engine::AttributeValues values;
  /// Holds the values that had to be worked out; the others lie in the graph.
  std::shared_ptr<const engine::AttributeData> storage;
};

/// A network's mapped graph, with the definition that gives its numbers a meaning: `FeatureRef::source` is a
/// `NetworkSource::id`, and the graph's attribute i is the definition's attribute i. It never changes.
class BuiltNetwork {
 public:
  /// Maps the graph, once for each dataset object and build. Fails, with a text that says what to do, for a network
  /// that was never built; `INetworkDataset::State` tells beforehand, and also whether the graph is stale.
  static HRESULT Open(INetworkDataset& network, std::shared_ptr<const BuiltNetwork>* built);

  BuiltNetwork(NetworkDefinition definition, std::shared_ptr<const engine::Graph> graph);

  const NetworkDefinition& Definition() const { return definition_; }
  const engine::Graph& Graph() const { return *graph_; }

  /// Copies nothing unless the attribute has a function evaluator. Parameters that `parameter_values` does not list,
  /// or lists without a value, have their defaults. Fails for an unknown attribute or a value that cannot be used.
  HRESULT Values(StringView attribute, std::span<const AttributeParameterValue> parameter_values,
                 AttributeColumns* columns) const;

 private:
  NetworkDefinition definition_;
  std::shared_ptr<const engine::Graph> graph_;
};

/// What a restriction does to the elements that it applies to: `kProhibited`, or a positive factor for their cost.
double RestrictionUsage(const NetworkAttribute& restriction, std::span<const AttributeParameterValue> parameter_values);

/// The face of the host's network datasets behind `BuiltNetwork::Open`.
struct IBuiltNetworkSource : IUnknown {
  static constexpr Guid kIid = "6F28C3A9-71DB-4E54-8B06-A4E7592D1C3F"_guid;

  virtual HRESULT OpenBuilt(std::shared_ptr<const BuiltNetwork>* built) = 0;
};

}  // namespace trellion
