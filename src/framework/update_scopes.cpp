/*
 * Opens update scopes on the tables a solve writes to and closes them together. The list belongs
 * to the caller and collects scopes from several calls until a flush ends them.
 */
#include "src/framework/update_scopes.h"

#include "src/framework/directions_classes.h"

namespace trellion {

HRESULT AppendDatasetUpdateScope(UpdateScopes& scopes, IUnknown* dataset) {
  // The scope joins the list before it begins, so one that fails to begin is still ended by the
  // flush.
  return scopes.emplace_back().Begin(dataset);
}

HRESULT BeginClassUpdateScopes(INetworkContext& context, UpdateScopes& scopes) {
  for (const ClassDefinition& definition : context.ClassDefinitions()) {
    if (!definition.is_output) continue;
    ComPtr<ITable> table;
    RETURN_IF_FAILED(context.OpenClass(definition.name, &table));
    RETURN_IF_FAILED(AppendDatasetUpdateScope(scopes, table.Get()));
  }
  return S_OK;
}

HRESULT BeginContextPartUpdateScopes(IAnalysisContext& analysis, UpdateScopes& scopes) {
  DirectionsClasses classes;
  RETURN_IF_FAILED(OpenDirectionsClasses(analysis, &classes));
  for (const ComPtr<ITable>& table : {classes.table, classes.points, classes.lines}) {
    if (table) RETURN_IF_FAILED(AppendDatasetUpdateScope(scopes, table.Get()));
  }
  return S_OK;
}

HRESULT FlushPendingEdits(UpdateScopes& scopes) {
  HRESULT first_failure = S_OK;
  for (DatasetUpdateScope& scope : scopes) {
    const HRESULT ended = scope.End();
    // Later scopes are ended even after a failure: S_OK, E_FAIL, E_ABORT gives E_FAIL.
    if (SUCCEEDED(first_failure)) first_failure = ended;
  }
  scopes.clear();
  return first_failure;
}

}  // namespace trellion
