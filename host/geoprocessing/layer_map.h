#pragma once

#include <map>
#include <string>

#include "host/api/gp_layers.h"

namespace trellion {

/// The named layers of a workspace. Each is a document there, and is loaded when it is first asked for.
class LayerMap {
 public:
  /// Without a workspace, layers last as long as the map.
  explicit LayerMap(ComPtr<IWorkspace> workspace = nullptr) : workspace_(std::move(workspace)) {}

  /// S_FALSE and null when there is none.
  HRESULT Find(StringView name, ComPtr<IMapLayer>* layer);
  bool Has(StringView name) const;
  StringArray Names() const;
  HRESULT Add(IMapLayer& layer);
  HRESULT Remove(StringView name);
  /// Stores the open layers whose stream form is no longer the stored one.
  HRESULT StoreChanges();
  /// Whether the next command will find the layers.
  bool IsLasting() const;
  /// Where the layers and their classes are kept; null when they last only as long as the map.
  const ComPtr<IWorkspace>& Workspace() const { return workspace_; }

  /// A layer for this map that shows one table, feature class or network dataset.
  ComPtr<IMapLayer> MakeDatasetLayer(StringView name, StringView catalog_path) const;

 private:
  struct OpenLayer {
    ComPtr<IMapLayer> layer;
    std::string stored;
  };

  HRESULT Store(StringView name, OpenLayer& open);

  ComPtr<IWorkspace> workspace_;
  std::map<String, OpenLayer, LessIgnoringCase> open_;
};

void RegisterDatasetLayer();

}  // namespace trellion
