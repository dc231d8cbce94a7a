/*
 * Keeps named layers, both as open objects in memory and as documents in a workspace. Finding a
 * name looks among the open layers first, then reads, loads and attaches the document and keeps
 * the result open. Each open layer remembers the bytes last stored for it, and writing is skipped
 * while its stream form still equals them. Without a workspace the open layers are all there is.
 * The file also defines the simplest layer, which holds the path of a dataset and opens it when a
 * value is wanted.
 */
#include "host/geoprocessing/layer_map.h"

#include "host/api/catalog.h"
#include "host/geoprocessing/data_values.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace trellion {
namespace {

constexpr StringView kDocumentKind = u"layer";
// GetClassID and the registration must both use this id, or a stored dataset layer could not be
// made again from its document.
constexpr Guid kDatasetLayerClass = "6A47591E-0B3D-4C82-97F5-D1E84A2C60B9"_guid;

class DatasetLayer final : public ComObject<IMapLayer, IPersistStream> {
 public:
  // The default arguments let the registry make an empty layer, which Load then fills.
  explicit DatasetLayer(StringView name = {}, StringView path = {}) : name_(name), path_(path) {}

  String LayerName() const override { return name_; }

  /// A dataset inside the workspace is remembered by its place there, so the workspace can be moved.
  HRESULT Attach(IWorkspace& workspace) override {
    // The closing slash keeps a neighbour such as /data/city.gdb2 from passing for a part of
    // /data/city.gdb. With it, /data/city.gdb/Transport/Roads is cut to Transport/Roads. The
    // workspace path is not saved, so a loaded layer has to be attached before it makes a value.
    workspace_path_ = workspace.CatalogPath() + u"/";
    if (path_.starts_with(workspace_path_)) {
      path_.erase(0, workspace_path_.size());
      // Set here but not cleared otherwise: a loaded layer already has a short path that fails the
      // test above, and must keep the flag that came from the stream.
      is_inside_ = true;
    }
    return S_OK;
  }

  HRESULT MakeValue(ComPtr<IGPValue>* value) override {
    ComPtr<IDataset> dataset;
    RETURN_IF_FAILED(OpenDataset(is_inside_ ? workspace_path_ + path_ : path_, &dataset));
    return MakeLayerValue(*dataset, name_, value);
  }

  // The layer only refers to its dataset, so removing the layer leaves the data in place.
  HRESULT DeleteOwnedData() override { return S_OK; }

  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, kDatasetLayerClass); }
  HRESULT Save(IStream* stream, bool) override { return WriteValues(*stream, name_, path_, is_inside_); }
  HRESULT Load(IStream* stream) override { return ReadValues(*stream, &name_, &path_, &is_inside_); }

 private:
  String name_;
  String path_;
  bool is_inside_ = false;
  String workspace_path_;
};

}  // namespace

HRESULT LayerMap::Find(StringView name, ComPtr<IMapLayer>* layer) {
  *layer = nullptr;
  if (const auto open = open_.find(name); open != open_.end()) return Return(layer, open->second.layer);
  std::string bytes;
  const HRESULT read = workspace_ && !name.empty() ? workspace_->ReadDocument(kDocumentKind, name, &bytes) : S_FALSE;
  // S_FALSE, for no such document, and real failures both leave here, with the layer still null.
  if (read != S_OK) return read;

  ComPtr<IUnknown> object;
  const auto loaded = SUCCEEDED(LoadFromBytes(bytes, &object)) ? As<IMapLayer>(object) : nullptr;
  if (!loaded) return Failure(E_FAIL, Concat(u"The stored layer ", name, u" is damaged. Make it again."));
  RETURN_IF_FAILED(loaded->Attach(*workspace_));
  // The bytes just read are kept as the stored form, so an unchanged layer is not written back.
  open_[loaded->LayerName()] = {loaded, std::move(bytes)};
  return Return(layer, loaded);
}

bool LayerMap::Has(StringView name) const {
  if (open_.contains(name)) return true;
  if (!workspace_ || name.empty()) return false;
  // Looked up by its name, as Find does: listing every layer would take as long as the workspace holds layers, and a
  // tool that makes one asks this of several names.
  std::string bytes;
  const HRESULT read = workspace_->ReadDocument(kDocumentKind, name, &bytes);
  // A failed read counts as no here, so its error text must not linger and be taken for that of a
  // later call. The document is not loaded either, so a damaged layer still counts as present.
  if (FAILED(read)) ClearErrorInfo();
  return read == S_OK;
}

StringArray LayerMap::Names() const {
  StringArray names = workspace_ ? workspace_->DocumentNames(kDocumentKind) : StringArray();
  for (const auto& [name, open] : open_)
    if (!ContainsIgnoringCase(names, name)) names.push_back(name);
  SortNames(names);
  return names;
}

HRESULT LayerMap::Add(IMapLayer& layer) {
  const String name = layer.LayerName();
  if (name.empty()) return Failure(E_INVALIDARG, u"A layer needs a name.");
  const auto known = open_.find(name);
  // When the same object is added again, its entry is kept and only a changed stream form is
  // written.
  if (known != open_.end() && known->second.layer.Get() == &layer) return Store(name, known->second);

  OpenLayer added{&layer, {}};
  // Stored before it enters the map, so a failed write leaves the map as it was. The remembered
  // bytes start empty, so the layer's stream form counts as changed.
  RETURN_IF_FAILED(Store(name, added));
  open_[name] = std::move(added);
  return S_OK;
}

HRESULT LayerMap::Remove(StringView name) {
  // The layer's own data and its document are deleted within one edit session, which is saved only
  // when both have succeeded.
  EditSession edits;
  if (workspace_) RETURN_IF_FAILED(edits.Start(*workspace_));
  // A layer that no longer loads must not keep its name taken for ever.
  ComPtr<IMapLayer> layer;
  if (FAILED(Find(name, &layer))) ClearErrorInfo();
  if (layer) RETURN_IF_FAILED(layer->DeleteOwnedData());
  if (workspace_) {
    RETURN_IF_FAILED(workspace_->DeleteDocument(kDocumentKind, name));
    RETURN_IF_FAILED(edits.Save());
  }
  // Erased last, so a failure above leaves an open layer in the map.
  open_.erase(String(name));
  return S_OK;
}

HRESULT LayerMap::StoreChanges() {
  // Stops at the first failure. Layers written before it have their new bytes remembered, so a
  // second call writes only what is still different.
  for (auto& [name, open] : open_) RETURN_IF_FAILED(Store(name, open));
  return S_OK;
}

bool LayerMap::IsLasting() const {
  return workspace_ && workspace_->Kind() != WorkspaceType::FileSystem && workspace_->CatalogPath() != kMemoryWorkspace;
}

HRESULT LayerMap::Store(StringView name, OpenLayer& open) {
  if (!workspace_) return S_OK;
  std::string bytes;
  RETURN_IF_FAILED(SaveToBytes(open.layer.Get(), &bytes));
  if (bytes == open.stored) return S_OK;
  RETURN_IF_FAILED(workspace_->WriteDocument(kDocumentKind, name, bytes));
  // Updated only after the write has succeeded; otherwise the next call would take the lost change
  // for stored.
  open.stored = std::move(bytes);
  return S_OK;
}

ComPtr<IMapLayer> LayerMap::MakeDatasetLayer(StringView name, StringView catalog_path) const {
  // The new layer is not yet in the map: the caller passes it to Add to have it kept and stored.
  const auto layer = MakeObject<DatasetLayer>(name, catalog_path);
  if (workspace_) layer->Attach(*workspace_);
  return layer;
}

void RegisterDatasetLayer() { RegisterHostClass<DatasetLayer>(kDatasetLayerClass); }

}  // namespace trellion
