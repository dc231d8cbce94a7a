#include "cli/describe_dataset.h"

#include <nlohmann/json.hpp>

#include "cli/describe_network.h"
#include "host/api/catalog.h"
#include "platform/files.h"

namespace trellion {
namespace {

using Json = nlohmann::ordered_json;

std::string DescribeReference(const ISpatialReference& reference) {
  const std::int32_t code = reference.WellKnownId();
  return ToUtf8(reference.Name()) + (code == 0 ? "" : " (EPSG:" + std::to_string(code) + ")");
}

Json DescribeField(const FieldDef& field) {
  Json description = {{"name", ToUtf8(field.name)}, {"type", ToUtf8(FieldTypeName(field.type))}};
  if (field.type == FieldType::Text && field.length > 0) description["length"] = field.length;
  if (!field.alias.empty() && field.alias != field.name) description["alias"] = ToUtf8(field.alias);
  if (field.editable && !field.nullable) description["nullable"] = false;
  if (field.default_value.HasValue()) description["default"] = ToUtf8(field.default_value.ToText());
  if (field.domain) {
    for (const FieldDomain::Code& code : field.domain->codes) {
      description["codes"][std::to_string(code.value)] = ToUtf8(code.name);
    }
  }
  return description;
}

HRESULT DescribeShapes(IFeatureClass& features, Json& description) {
  const FieldDef shape = features.ShapeFieldDef();
  description["shape_type"] = ToUtf8(GeometryTypeName(shape.geometry.type));
  description["has_z"] = shape.geometry.has_z;
  description["has_m"] = shape.geometry.has_m;

  Envelope extent;
  RETURN_IF_FAILED(ForEachRow(features, {.sub_fields = {shape.name}}, [&](const IRow& row) {
    if (const ComPtr<IGeometry> geometry = row.Geometry()) extent.Include(EnvelopeOf(geometry->Coordinates()));
    return S_OK;
  }));
  if (!extent.IsEmpty()) description["extent"] = {extent.x_min, extent.y_min, extent.x_max, extent.y_max};
  return S_OK;
}

HRESULT DescribeTable(ITable& table, Json& description) {
  std::int32_t rows = 0;
  RETURN_IF_FAILED(table.RowCount({}, &rows));
  if (!table.Alias().empty()) description["alias"] = ToUtf8(table.Alias());
  if (table.ClassId() >= 0) description["class_id"] = table.ClassId();
  description["rows"] = rows;
  if (const auto features = As<IFeatureClass>(&table)) RETURN_IF_FAILED(DescribeShapes(*features, description));
  for (const FieldDef& field : table.Fields()) description["fields"].push_back(DescribeField(field));
  for (const IndexDef& index : table.Indexes()) {
    description["indexes"].push_back({{"name", ToUtf8(index.name)}, {"fields", ToUtf8(Join(index.fields, u", "))}});
  }
  return S_OK;
}

/// Lists what feature datasets hold too, under the paths by which it is opened.
HRESULT ListContents(const IDatasetContainer& container, const String& prefix, Json& list) {
  for (const DatasetEntry& entry : container.Contents()) {
    const String name = prefix + String(FileName(entry.catalog_path));
    list.push_back({{"name", ToUtf8(name)}, {"type", ToUtf8(DatasetTypeName(entry.type))}});
    if (entry.type != DatasetType::FeatureDataset) continue;
    ComPtr<IFeatureDataset> dataset;
    RETURN_IF_FAILED(container.Workspace()->OpenFeatureDataset(entry.name, &dataset));
    RETURN_IF_FAILED(ListContents(*dataset, name + u"/", list));
  }
  return S_OK;
}

}  // namespace

HRESULT DescribeDataset(IDataset& dataset, Json* description) {
  *description = {{"name", ToUtf8(dataset.Name())},
                  {"type", ToUtf8(DatasetTypeName(dataset.Type()))},
                  {"path", ToUtf8(dataset.CatalogPath())}};
  if (const auto reference = dataset.SpatialReference())
    (*description)["coordinate_system"] = DescribeReference(*reference);
  if (const auto table = As<ITable>(&dataset)) return DescribeTable(*table, *description);
  if (const auto network = As<INetworkDataset>(&dataset)) return DescribeNetwork(*network, *description);
  const auto container = As<IDatasetContainer>(&dataset);
  return container ? ListContents(*container, {}, (*description)["contents"] = Json::array()) : S_OK;
}

}  // namespace trellion
