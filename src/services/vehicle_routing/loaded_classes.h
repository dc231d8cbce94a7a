#pragma once

#include <cstdint>

#include "host/api/gp_messages.h"
#include "host/api/network_context.h"

// Checks of the classes once they are loaded, and what is worked out from them.
namespace trellion::vehicle_routing {

/// Line barriers can only close streets here, since the input has no fields for scaling costs.
HRESULT CheckLineBarrierTypes(INetworkContext& context, IGPMessages& messages);

/// Fails at the first route whose "MaxOrderCount" is above the limit.
HRESULT CheckMaxOrderCount(INetworkContext& context, std::int32_t limit, IGPMessages& messages);

/// Asks the solver to keep each route's orders together, around a point of its own choice.
HRESULT WriteRouteSeedPoints(INetworkContext& context);

/// Lists the specialties that orders and routes name. The count is the most quantities that any of them has.
HRESULT LoadSpecialtiesAndCapacityCount(INetworkContext& context, std::int32_t* capacity_count);

/// Whether any two of the orders and depots lie further apart than that, as the crow flies.
HRESULT SpreadsBeyond(INetworkContext& context, double meters, bool* spreads);

HRESULT DeleteUnlocatedRows(INetworkContext& context, StringView class_name, std::int32_t* count);

/// Calls `visit(IRow&)` on each row of a class.
template <class Visit>
HRESULT ForEachRowOf(INetworkContext& context, StringView class_name, const Visit& visit) {
  ComPtr<ITable> table;
  RETURN_IF_FAILED(context.OpenClass(class_name, &table));
  return ForEachRow(*table, {}, visit);
}

inline const Variant& ValueOf(const IRowBuffer& row, StringView field) { return row.Value(row.Fields().Find(field)); }

}  // namespace trellion::vehicle_routing
