#include "src/framework/parameter_rows.h"

#include <algorithm>

#include "host/api/gp_layers.h"
#include "trellion/class_ids.h"

namespace trellion {
namespace {

constexpr std::pair<Type, Guid> kTypeClasses[] = {
    {Type::String, clsid::kGPStringType},
    {Type::Password, clsid::kGPPasswordType},
    {Type::Long, clsid::kGPLongType},
    {Type::Double, clsid::kGPDoubleType},
    {Type::Boolean, clsid::kGPBooleanType},
    {Type::Date, clsid::kGPDateType},
    {Type::LinearUnit, clsid::kGPLinearUnitType},
    {Type::Field, clsid::kGPFieldType},
    {Type::SpatialReference, clsid::kGPSpatialReferenceType},
    {Type::File, clsid::kDEFileType},
    {Type::Folder, clsid::kDEFolderType},
    {Type::Workspace, clsid::kDEWorkspaceType},
    {Type::FeatureDataset, clsid::kDEFeatureDatasetType},
    {Type::Table, clsid::kDETableType},
    {Type::FeatureClass, clsid::kDEFeatureClassType},
    {Type::NetworkDataset, clsid::kDENetworkDatasetType},
    {Type::TableView, clsid::kGPTableViewType},
    {Type::FeatureLayer, clsid::kGPFeatureLayerType},
    {Type::NetworkDatasetLayer, clsid::kGPNetworkDatasetLayerType},
    {Type::RecordSet, clsid::kGPRecordSetType},
    {Type::FeatureSet, clsid::kGPFeatureSetType},
    {Type::ValueTable, clsid::kGPValueTableType},
    {Type::FieldMappings, clsid::kGPClassFieldMappingsType},
    {Type::AnalysisLayer, clsid::kGPTQLayerType},
    {Type::HierarchySettings, clsid::kGPTQHierarchySettingsType},
};

HRESULT CreateType(Type type, ComPtr<IGPDataType>* created) {
  return Create(std::ranges::find(kTypeClasses, type, &std::pair<Type, Guid>::first)->second, created);
}

HRESULT AddColumns(const ParameterRow& row, IGPDataType& table_type) {
  for (const ParameterRow::Column& column : row.columns) {
    ComPtr<IGPDataType> column_type;
    RETURN_IF_FAILED(CreateType(column.type, &column_type));
    As<IGPValueTableType>(&table_type)->AddDataType(column_type, LoadText(column.title));
  }
  return S_OK;
}

HRESULT AddAlternative(Type other, ComPtr<IGPDataType>* type) {
  const ComPtr<IGPDataType> first = *type;
  ComPtr<IGPDataType> second;
  RETURN_IF_FAILED(CreateType(other, &second));
  RETURN_IF_FAILED(Create(clsid::kGPCompositeDataType, type));
  for (const auto& member : {first, second}) As<IGPCompositeDataType>(*type)->AddDataType(member);
  return S_OK;
}

HRESULT MakeMultiValue(ComPtr<IGPDataType>* type) {
  const ComPtr<IGPDataType> member = *type;
  RETURN_IF_FAILED(Create(clsid::kGPMultiValueType, type));
  As<IGPMultiValueType>(*type)->SetMemberDataType(member);
  return S_OK;
}

HRESULT BuildType(const ParameterRow& row, ComPtr<IGPDataType>* type) {
  RETURN_IF_FAILED(CreateType(row.type, type));
  if (row.type == Type::ValueTable) RETURN_IF_FAILED(AddColumns(row, **type));
  if (row.other_type) RETURN_IF_FAILED(AddAlternative(*row.other_type, type));
  return row.is_list ? MakeMultiValue(type) : S_OK;
}

GPDomain BuildDomain(const ParameterRow& row) {
  return {
      .keywords = StringArray(row.keywords.begin(), row.keywords.end()),
      .range = row.range,
      .extensions = StringArray(row.extensions.begin(), row.extensions.end()),
      .geometry_types = {row.geometry_types.begin(), row.geometry_types.end()},
      .field_types = {row.field_types.begin(), row.field_types.end()},
      .geodatabase_only = row.geodatabase_only,
      .columns = std::vector<GPDomain>(static_cast<std::size_t>(row.columns.end() - row.columns.begin())),
  };
}

}  // namespace

HRESULT BuildParameterFromRow(const ParameterRow& row, GPParameter* parameter) {
  if (!parameter) return E_POINTER;
  ComPtr<IGPDataType> type;
  RETURN_IF_FAILED(BuildType(row, &type));
  GPMessage problem;
  const ComPtr<IGPValue> value = type->CreateValue(row.default_text, &problem);
  if (!value || problem.IsError())
    return Failure(E_UNEXPECTED, Concat(u"The default value of ", row.name, u" cannot be made."));

  *parameter = {
      .name = String(row.name),
      .display_name = LoadText(row.display_name),
      .category = row.category ? LoadText(*row.category) : String(),
      .direction = row.direction,
      .kind = row.kind,
      .type = type,
      .value = value,
      .domain = BuildDomain(row),
      .dependencies = StringArray(row.dependencies.begin(), row.dependencies.end()),
      .environment = String(row.environment),
      .enabled = row.enabled,
  };
  return S_OK;
}

}  // namespace trellion
