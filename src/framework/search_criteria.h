#pragma once

#include <vector>

#include "host/api/locator.h"
#include "host/api/network_dataset.h"
#include "src/framework/tool_base.h"

// The two tables in which a user says how locations may be placed: the search criteria (source, snap type) and the
// search queries (source, where clause).
namespace trellion {

struct NamedAgent {
  String name;  ///< "Streets", or "Streets : Ferries" for a subtype.
  LocatorAgent agent;
};

bool AnyAgentBySubtype(const std::vector<LocatorAgent>& agents);

/// The agents with the names that the tables give them. Sources are opened only to name subtypes.
HRESULT ListLocatableSources(ToolContext& context, IDENetworkDataset& network, const std::vector<LocatorAgent>& agents,
                             std::vector<NamedAgent>* named);
/// The same for an open network.
HRESULT ListLocatableSourcesForService(INetworkDataset& network, const std::vector<LocatorAgent>& agents,
                                       std::vector<NamedAgent>* named);

// Both replace the table's rows by one for each agent.
HRESULT FillSearchCriteriaValue(ToolContext& context, IDENetworkDataset& network, IGPValueTable& criteria,
                                const std::vector<LocatorAgent>& agents);
HRESULT FillSearchQueryValue(ToolContext& context, IDENetworkDataset& network, IGPValueTable& queries,
                             const std::vector<LocatorAgent>& agents);

/// Leaves the agents that the criteria name, in their order. An agent without a row in `queries`, which may be null,
/// keeps its query, and a query for an unknown source is refused. After a failure, `problem` is what to tell the user,
/// and `in_queries` whether it is of the queries rather than the criteria.
HRESULT ApplySearchCriteriaToLocator(ToolContext& context, const IGPValueTable& criteria, const IGPValueTable* queries,
                                     IDENetworkDataset& network, std::vector<LocatorAgent>& agents, GPMessage* problem,
                                     bool* in_queries);

/// Tells why a locator could not be bound: under the parameter `queries` where a search query is no where clause over
/// its source, else as any failure. Gives `result`.
HRESULT ReportLocatorFailure(GPTQFunctionBase& tool, HRESULT result, std::int32_t queries, IGPMessages& messages);

/// Opens the rows that are to be located, and counts them.
HRESULT OpenInputRowCursor(ITable& table, const QueryFilter& filter, Recycling recycling, ComPtr<ICursor>* cursor,
                           std::int32_t* count);

enum class ToleranceKind { FirstTry, Maximum };

/// The user's setting, which is kept in meters, in `units`.
double GetDefaultSearchTolerance(ToleranceKind kind, LinearUnits units);

}  // namespace trellion
