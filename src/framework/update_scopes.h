#pragma once

#include <list>

#include "host/api/analysis_layer.h"
#include "src/framework/edit_guards.h"

// The brackets around what a solve writes.
namespace trellion {

using UpdateScopes = std::list<DatasetUpdateScope>;

HRESULT AppendDatasetUpdateScope(UpdateScopes& scopes, IUnknown* dataset);
/// One for each class that holds results.
HRESULT BeginClassUpdateScopes(INetworkContext& context, UpdateScopes& scopes);
/// One for each of the layer's directions classes.
HRESULT BeginContextPartUpdateScopes(IAnalysisContext& analysis, UpdateScopes& scopes);
/// Ends all the scopes, in order, and returns the first failure.
HRESULT FlushPendingEdits(UpdateScopes& scopes);

}  // namespace trellion
