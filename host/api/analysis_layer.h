#pragma once

#include <tuple>
#include <vector>

#include "host/api/network_context.h"
#include "host/api/record.h"
#include "host/api/workspaces.h"

namespace trellion {

/// Where an analysis is solved when it is not solved here. It holds no secret, and is saved with the layer.
struct RoutingService {
  String portal_url;
  String helper_service;  ///< The name under which the portal lists it.
  String task;
  String url;  ///< Of the task.

  static auto Members(auto& self) { return std::tie(self.portal_url, self.helper_service, self.task, self.url); }
  bool operator==(const RoutingService&) const = default;
};

/// Also stands for {D82C5E67}, and for the portal connection {3F923C2D-565E-4E94-A3FA-4B9AA93AEBEC} with {272D67CC}.
struct IRoutingService : IRecord<RoutingService> {
  static constexpr Guid kIid = "A074AC63-58D2-4B1E-97F4-0C3A6E85D2B9"_guid;
  static constexpr Guid kClassId = "17483B0D-533F-4757-85E6-09194B6401F7"_guid;
};

/// An analysis layer of the map: a network context whose classes and settings are kept in a workspace. It also answers
/// `IMapLayer` and `ICompositeMapLayer`, and stands for its definition {7C905607-B9FF-4F6A-B811-6680114D7C85}. The map
/// saves what a tool has changed in it.
struct IAnalysisContext : IUnknown {
  static constexpr Guid kIid = "981EF40E-754D-44FC-B7FB-952A8801FA6B"_guid;

  virtual String Name() const = 0;
  virtual AnalysisKind Kind() const = 0;
  /// Always the same object, already bound. Fails when the network or the classes are gone, or when the routing
  /// service cannot be asked for its travel modes.
  virtual HRESULT OpenContext(ComPtr<INetworkContext>* context) = 0;
  /// The feature dataset that holds this analysis and nothing else. A table in it that is named for the dataset, as
  /// "Route_Stops" is for "Route", is a sub-layer.
  virtual HRESULT OpenHome(ComPtr<IFeatureDataset>* home) = 0;
  /// The routing service that solves this layer; null for a layer on a local network.
  virtual ComPtr<IRoutingService> Service() const = 0;
};

struct ILayerMaker : IUnknown {
  static constexpr Guid kIid = "8E487724-FF1E-403B-84F5-DD51E5245C40"_guid;

  /// A layer, not yet in the map, with the solver and settings of `context` and empty classes in a new feature dataset
  /// of `workspace`. The context must be bound unless there is a `service`.
  virtual HRESULT MakeLayer(INetworkContext& context, StringView name, IWorkspace& workspace, IRoutingService* service,
                            ComPtr<IAnalysisContext>* layer) = 0;
};

/// The face through which the host has a new layer value describe one of its layers.
struct IAnalysisLayerValue : IUnknown {
  static constexpr Guid kIid = "D5A27F63-90C8-4E1B-A734-6B0E8C2F915D"_guid;

  /// Replaces all that the value holds.
  virtual HRESULT DescribeContext(INetworkContext& context, StringView layer_name) = 0;
};

/// The values of attribute parameters as one object. Also stands for the items {613708A5} and {679E400C}.
struct IAttributeParameterValues : IRecord<std::vector<AttributeParameterValue>> {
  static constexpr Guid kIid = "5E6515AE-B7C2-4093-8D1A-F40C96E27B35"_guid;
  static constexpr Guid kClassId = "61939E6B-8011-40C5-B672-73EA1E026FEC"_guid;
};

/// The failure of a layer whose name is too long for its classes to be named after it.
inline constexpr HRESULT kLayerNameTooLong = ResultCode(0x80040556);

namespace clsid {
inline constexpr Guid kLayerMaker = "698F456B-A08E-4BC5-9374-4D03DB3E6ECF"_guid;
}

}  // namespace trellion
