/*
 * Builds the values that describe data: an element for a workspace or dataset, and a layer value
 * that wraps such an element under a name. The type a dataset reports picks a row of a constant
 * table, and the class ids in that row decide which element and layer are created.
 * RegisterDataValues ties ids to the classes defined here, so it has to run before values are
 * created by those ids. The element classes stack small templates: fields are added to a base, and
 * a final wrapper adds the kind's interfaces and identity.
 */
#include "host/geoprocessing/data_values.h"

#include <algorithm>

#include "host/api/catalog.h"
#include "host/api/network_dataset.h"
#include "host/api/value_bases.h"
#include "host/geoprocessing/value_classes.h"
#include "platform/files.h"

namespace trellion {
namespace {

/// A value that adds nothing to its base but the faces that mark its kind.
template <const Guid& kValueClass, const Guid& kTypeClass, class Base, class... Marks>
class Marked final : public ComObject<Base, Marks...> {
 public:
  // The ids are template arguments, so two kinds with the same base and marks are still distinct
  // classes, each with its own identity.
  Marked() { this->Identify(kValueClass, kTypeClass); }
};

template <const Guid& kValueClass, const Guid& kTypeClass, class Base, class... Marks>
void RegisterMarked() {
  // The same id goes to the registry and into the object, so a value reports the id by which it
  // can be created again.
  RegisterHostClass<Marked<kValueClass, kTypeClass, Base, Marks...>>(kValueClass);
}

class WorkspaceElement : public Faces<DataElement, IDEWorkspace> {
 public:
  WorkspaceType Kind() const override {
    // The kind is worked out from the path on each call, so it follows a later SetCatalogPath. A
    // path ending in city.gdb gives LocalDatabase, a plain folder FileSystem; the memory workspace
    // is matched by its whole name.
    const bool is_database = HasExtension(CatalogPath(), u"gdb") || EqualsIgnoringCase(CatalogPath(), kMemoryWorkspace);
    return is_database ? WorkspaceType::LocalDatabase : WorkspaceType::FileSystem;
  }
};

class FeatureDatasetElement : public Faces<DEGeoDataset, IDEFeatureDataset> {
 public:
  DatasetType Type() const override { return DatasetType::FeatureDataset; }
};

/// Adds fields to a data element.
template <class Base>
class WithFields : public Faces<Base, IDETable> {
 public:
  const FieldDefs& Fields() const override { return fields_; }
  void SetFields(FieldDefs fields) override { fields_ = std::move(fields); }

  HRESULT Assign(IClone* source) override {
    // A source without fields is refused before anything here changes.
    const auto table = As<IDETable>(source);
    if (!table) return E_INVALIDARG;
    fields_ = table->Fields();
    return Base::Assign(source);
  }

  HRESULT IsEqual(IClone* other, bool* equal) override {
    // The base compares first. The cast of other is used only if the base found the two equal,
    // because && stops at false, so the base must report false for a value that has no fields.
    RETURN_IF_FAILED(Base::IsEqual(other, equal));
    *equal = *equal && As<IDETable>(other)->Fields() == fields_;
    return S_OK;
  }

  HRESULT Save(IStream* stream, bool clear_dirty) override {
    RETURN_IF_FAILED(Base::Save(stream, clear_dirty));
    // The fields follow the base's bytes, and Load has to read the two in the same order.
    return WriteValues(*stream, fields_);
  }

  HRESULT Load(IStream* stream) override {
    RETURN_IF_FAILED(Base::Load(stream));
    return ReadValues(*stream, &fields_);
  }

  HRESULT Serialize(IXMLSerializeData& data) override {
    RETURN_IF_FAILED(Base::Serialize(data));
    const auto stream = MakeMemoryStream();
    RETURN_IF_FAILED(WriteValues(*stream, fields_));
    // XML carries the fields as one binary item in the same form that Save writes, so a change to
    // that form affects both.
    data.AddBinary(u"Fields", stream->Bytes());
    return S_OK;
  }

  HRESULT Deserialize(IXMLSerializeData& data) override {
    RETURN_IF_FAILED(Base::Deserialize(data));
    std::string bytes;
    RETURN_IF_FAILED(data.GetBinary(u"Fields", &bytes));
    // When there are no bytes, fields_ stays as it was and the call succeeds.
    return bytes.empty() ? S_OK : ReadValues(*MakeMemoryStream(std::move(bytes)), &fields_);
  }

 private:
  FieldDefs fields_;
};

class TableElement : public Faces<WithFields<DataElement>, IDEDataset> {
 public:
  DatasetType Type() const override { return DatasetType::Table; }
};

class FeatureClassElement : public Faces<WithFields<DEGeoDataset>, IDEFeatureClass> {
 public:
  DatasetType Type() const override { return DatasetType::FeatureClass; }
};

// Ties a dataset type to the classes of its values. A null layer id means that no layer can show
// the type.
struct DatasetClasses {
  DatasetType type;
  Guid element;
  Guid layer;
};

constexpr DatasetClasses kDatasetClasses[] = {
    {DatasetType::Workspace, clsid::kDEWorkspace, kNullGuid},
    {DatasetType::FeatureDataset, clsid::kDEFeatureDataset, kNullGuid},
    {DatasetType::FeatureClass, clsid::kDEFeatureClass, clsid::kGPFeatureLayer},
    {DatasetType::Table, clsid::kDETable, clsid::kGPTableView},
    {DatasetType::NetworkDataset, clsid::kDENetworkDataset, clsid::kGPNetworkDatasetLayer},
};

const DatasetClasses& ClassesOf(const IDataset& dataset) {
  // The dataset's type must have a row in the table, so a new type needs its row before it gets
  // here.
  return *std::ranges::find(kDatasetClasses, dataset.Type(), &DatasetClasses::type);
}

}  // namespace

HRESULT MakeElement(IDataset& dataset, ComPtr<IDataElement>* element) {
  // A network dataset supplies its own element, so neither the table nor the steps below apply to
  // it.
  if (const auto network = As<INetworkDataset>(&dataset)) return Query(network->Element(), element);
  RETURN_IF_FAILED(Create(ClassesOf(dataset).element, element));
  (*element)->SetCatalogPath(dataset.CatalogPath());
  // Of the elements made here, the feature dataset and the feature class are built on the
  // geographic base; a plain table has no place for a spatial reference and is passed over.
  if (const auto located = As<IDEGeoDataset>(*element)) located->SetSpatialReference(dataset.SpatialReference());
  // A dataset that offers ITable must map to an element class built on WithFields, since the cast
  // is used directly.
  if (const auto table = As<ITable>(&dataset)) As<IDETable>(*element)->SetFields(table->Fields());
  return S_OK;
}

HRESULT MakeLayerValue(IDataset& dataset, StringView name, ComPtr<IGPValue>* value) {
  const Guid& layer_class = ClassesOf(dataset).layer;
  // Tested before the element is made, so a workspace or feature dataset is turned down without
  // further work.
  if (layer_class == kNullGuid) return WrongKindOfDataset(dataset);
  ComPtr<IDataElement> element;
  RETURN_IF_FAILED(MakeElement(dataset, &element));
  const auto layer = Create<IGPLayer>(layer_class);
  layer->SetNameString(name);
  layer->SetElement(element);
  return Query(layer, value);
}

void RegisterDataValues() {
  using namespace clsid;
  RegisterMarked<kDEFile, kDEFileType, DataElement, IDEFile>();
  RegisterMarked<kDEFolder, kDEFolderType, DataElement, IDEFolder>();
  RegisterMarked<kDEWorkspace, kDEWorkspaceType, WorkspaceElement>();
  RegisterMarked<kDEFeatureDataset, kDEFeatureDatasetType, FeatureDatasetElement>();
  RegisterMarked<kDETable, kDETableType, TableElement>();
  RegisterMarked<kDEFeatureClass, kDEFeatureClassType, FeatureClassElement>();
  RegisterMarked<kGPTableView, kGPTableViewType, GPLayerBase, IGPTableView>();
  // A feature layer also carries the table view's interface, so code that asks for a table view
  // accepts it too.
  RegisterMarked<kGPFeatureLayer, kGPFeatureLayerType, GPLayerBase, IGPTableView, IGPFeatureLayer>();
  RegisterMarked<kGPNetworkDatasetLayer, kGPNetworkDatasetLayerType, GPLayerBase, IGPNetworkDatasetLayer>();
}

}  // namespace trellion
