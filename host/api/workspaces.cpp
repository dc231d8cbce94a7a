/*
 * Opens and creates feature classes by way of the container's table methods, and keeps an edit
 * session paired with the workspace it was started on.
 */
#include "host/api/workspaces.h"

#include <utility>

#include "host/api/catalog.h"

namespace trellion {

HRESULT IDatasetContainer::OpenFeatureClass(StringView name, ComPtr<IFeatureClass>* feature_class) {
  ComPtr<ITable> table;
  RETURN_IF_FAILED(OpenTable(name, &table));
  *feature_class = As<IFeatureClass>(table);
  return *feature_class ? S_OK : WrongKindOfDataset(*table);
}

HRESULT IDatasetContainer::CreateFeatureClass(StringView name, const FieldDefs& fields,
                                              ComPtr<IFeatureClass>* feature_class) {
  // Checked before CreateTable, which would otherwise make a plain table under this name.
  if (fields.Find(FieldType::Geometry) == kNoField) {
    return Failure(E_INVALIDARG, Concat(u"The feature class \"", name, u"\" needs a geometry field."));
  }
  ComPtr<ITable> table;
  RETURN_IF_FAILED(CreateTable(name, fields, &table));
  return Query(table, feature_class);
}

HRESULT EditSession::Start(const IDataset& dataset) {
  if (workspace_) return E_UNEXPECTED;
  ComPtr<IWorkspace> workspace = dataset.Workspace();
  RETURN_IF_FAILED(workspace->StartEditing());
  // Kept only once editing has started, so the destructor never ends a session that did not begin.
  workspace_ = std::move(workspace);
  return S_OK;
}

HRESULT EditSession::Stop(bool save) {
  // Emptied before stopping, so the destructor's Discard after a Save finds nothing to end and
  // gets S_FALSE.
  const ComPtr<IWorkspace> workspace = std::exchange(workspace_, nullptr);
  return workspace ? workspace->StopEditing(save) : S_FALSE;
}

}  // namespace trellion
