#pragma once

#include <cstdint>
#include <span>

#include "host/api/fields.h"
#include "host/api/network_definition.h"
#include "host/api/tables.h"
#include "platform/cancel.h"
#include "platform/com.h"
#include "platform/text.h"

namespace trellion {

struct INetworkContext;

/// What the "SourceID" of a traversed element stands for.
struct TraversalSource {
  enum class Kind {
    Network,        ///< A source of the network.
    AnalysisClass,  ///< A class of the analysis, such as its stops.
    Virtual,        ///< No feature class.
  };

  String name;
  Kind kind = Kind::Network;
};

/// The elements that a solution travels: a face of the result of a route, closest-facility or service-area solve. Also
/// stands for its completion step (FB867C22) and its source look-up (2D463633).
struct ITraversalResult : IUnknown {
  static constexpr Guid kIid = "07F8EBE3-51C9-4A26-8D74-E0B36F92A5C1"_guid;

  /// Whether there is anything in the solution. Builds no table.
  virtual bool HasElements() const = 0;
  /// A record set with `TraversalFields`. All three are made when the first is asked for.
  virtual HRESULT Elements(ElementType type, ITrackCancel* cancel, ComPtr<ITable>* table) = 0;
  virtual HRESULT FindSource(std::int32_t source_id, TraversalSource* source) const = 0;
};

/// A face of the result of a vehicle-routing solve.
struct IRouteContextHolder : IUnknown {
  static constexpr Guid kIid = "CD299D0C-7A15-4F83-B6D2-49E8C1057F3A"_guid;

  /// A solved route analysis whose stops are the planned visits.
  virtual ComPtr<INetworkContext> RouteContext() const = 0;
};

/// The fields of one kind of traversed element (495FA8C0), described in docs/directions.md. `cost_attributes` are the
/// impedance and the accumulated attributes; a name that is repeated counts once. Turns have no shape.
FieldDefs TraversalFields(ElementType type, std::span<const String> cost_attributes, ISpatialReference* reference,
                          bool has_z = false);

}  // namespace trellion
