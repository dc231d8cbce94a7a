#include "src/framework/output_classes.h"

#include "host/api/catalog.h"
#include "platform/files.h"
#include "src/framework/shared_checks.h"

namespace trellion {
namespace {

struct OutputPlace {
  ComPtr<IDatasetContainer> container;
  String name;

  /// A workspace of files has the only names with extensions.
  HRESULT Open(IGPUtilities& utilities, StringView path) {
    RETURN_IF_FAILED(utilities.Open(ParentPath(path), &container));
    const bool is_file = container->Workspace()->Kind() == WorkspaceType::FileSystem;
    name = is_file ? WithoutExtension(FileName(path)) : FileName(path);
    return S_OK;
  }

  bool HasValidName() const { return container->Workspace()->ValidTableName(name) == name; }
  HRESULT CheckName() const {
    return HasValidName() ? S_OK : Failure(E_INVALIDARG, Concat(u"A dataset cannot be called \"", name, u"\"."));
  }
};

}  // namespace

HRESULT CreateOutputClass(IGPValue& output, FieldDefs fields, ISpatialReference* reference, ComPtr<ITable>* table) {
  if (!table) return E_POINTER;
  const auto utilities = Create<IGPUtilities>(clsid::kGPUtilities);
  if (!utilities || !As<IDETable>(&output)) return E_UNEXPECTED;
  OutputPlace place;
  RETURN_IF_FAILED(place.Open(*utilities, output.GetAsText()));
  RETURN_IF_FAILED(place.CheckName());

  if (As<IDEFeatureClass>(&output)) {
    if (fields.Find(FieldType::Geometry) == kNoField) return E_UNEXPECTED;
    if (reference) fields.SetSpatialReference(reference);
  }
  return place.container->CreateTable(place.name, fields, table);
}

HRESULT CreateOutputClassAtPath(StringView catalog_path, const FieldDefs& fields, ComPtr<ITable>* table) {
  if (catalog_path.empty()) return E_INVALIDARG;
  if (!table) return E_POINTER;
  const auto utilities = Create<IGPUtilities>(clsid::kGPUtilities);
  if (!utilities) return E_UNEXPECTED;
  OutputPlace place;
  RETURN_IF_FAILED(place.Open(*utilities, catalog_path));
  RETURN_IF_FAILED(place.CheckName());

  if (const String path = Concat(place.container->CatalogPath(), u"/", FileName(catalog_path)); DatasetTypeAt(path)) {
    ComPtr<IDataset> existing;
    RETURN_IF_FAILED(OpenDataset(path, &existing));
    RETURN_IF_FAILED(existing->Delete());
  }
  return place.container->CreateTable(place.name, fields, table);
}

HRESULT CheckOutputClassName(GPTQFunctionBase& tool, const GPParameters& parameters, std::int32_t index,
                             IGPMessages& messages) {
  OutputPlace place;
  RETURN_IF_FAILED(place.Open(tool.GPUtilities(), parameters[index].Text()));
  if (place.HasValidName()) return S_OK;
  messages.AddError(message::kInvalidOutputName, {GetItemName(parameters, index)});
  return E_FAIL;
}

ComPtr<ISpatialReference> GetOutputCoordinateSystem(IGPEnvironmentManager& environment) {
  const auto setting = As<IGPSpatialReference>(environment.FindEnvironment(environment::kOutputCoordinateSystem));
  return setting ? setting->Value() : nullptr;
}

}  // namespace trellion
