/*
 * Builds the JSON description of one dataset. The name, type, path and coordinate system go in
 * first, and the interfaces that the object offers then choose one branch: a table gives its rows,
 * fields and indexes, a network is handed to DescribeNetwork, and a container lists its contents,
 * feature datasets included. A failed call ends the work at once and leaves the description partly
 * filled, so a caller should use it only on success.
 */
#include "cli/describe_dataset.h"

#include <nlohmann/json.hpp>

#include "cli/describe_network.h"
#include "host/api/catalog.h"
#include "host/geodatabase/files/vector_reader.h"
#include "platform/files.h"
#include "platform/format.h"

namespace trellion {
namespace {

using Json = nlohmann::ordered_json;

// An id of 0 means that there is none to show, and the name stands alone. With 4326 the name is
// followed by " (EPSG:4326)".
std::string DescribeReference(const ISpatialReference& reference) {
  const std::int32_t code = reference.WellKnownId();
  return ToUtf8(reference.Name()) + (code == 0 ? "" : " (EPSG:" + std::to_string(code) + ")");
}

// Optional keys appear only where they add something: an alias equal to the name is left out, and
// "nullable" is written only as false, for an editable field that refuses null. Its absence
// therefore does not prove that a field takes null.
Json DescribeField(const FieldDef& field) {
  Json description = {{"name", ToUtf8(field.name)}, {"type", ToUtf8(FieldTypeName(field.type))}};
  if (field.type == FieldType::Text && field.length > 0) description["length"] = field.length;
  if (!field.alias.empty() && field.alias != field.name) description["alias"] = ToUtf8(field.alias);
  if (field.editable && !field.nullable) description["nullable"] = false;
  if (field.default_value.HasValue()) description["default"] = ToUtf8(field.default_value.ToText());
  if (field.domain) {
    for (const FieldDomain::Code& code : field.domain->codes) {
      // The keys of a JSON object are text, so the number is written as one. Two codes of the same
      // value would share a key, and the later name would win.
      description["codes"][std::to_string(code.value)] = ToUtf8(code.name);
    }
  }
  return description;
}

// The extent is gathered by reading the rows, so the time taken grows with the table. Only the
// shape field is asked for.
HRESULT DescribeShapes(IFeatureClass& features, Json& description) {
  const FieldDef shape = features.ShapeFieldDef();
  description["shape_type"] = ToUtf8(GeometryTypeName(shape.geometry.type));
  description["has_z"] = shape.geometry.has_z;
  description["has_m"] = shape.geometry.has_m;

  Envelope extent;
  RETURN_IF_FAILED(ForEachRow(features, {.sub_fields = {shape.name}}, [&](const IRow& row) {
    // A row without a geometry adds nothing to the extent.
    if (const ComPtr<IGeometry> geometry = row.Geometry()) extent.Include(EnvelopeOf(geometry->Coordinates()));
    return S_OK;
  }));
  // With no rows, or none with a shape, the key is left out rather than filled with meaningless
  // bounds.
  if (!extent.IsEmpty()) description["extent"] = {extent.x_min, extent.y_min, extent.x_max, extent.y_max};
  return S_OK;
}

HRESULT DescribeTable(ITable& table, Json& description) {
  std::int32_t rows = 0;
  // Counted before anything is added, so that a failure here leaves the description as it was.
  RETURN_IF_FAILED(table.RowCount({}, &rows));
  if (!table.Alias().empty()) description["alias"] = ToUtf8(table.Alias());
  // A negative id stands for a table without one.
  if (table.ClassId() >= 0) description["class_id"] = table.ClassId();
  description["rows"] = rows;
  if (const auto features = As<IFeatureClass>(&table)) RETURN_IF_FAILED(DescribeShapes(*features, description));
  for (const FieldDef& field : table.Fields()) description["fields"].push_back(DescribeField(field));
  for (const IndexDef& index : table.Indexes()) {
    description["indexes"].push_back({{"name", ToUtf8(index.name)}, {"fields", ToUtf8(Join(index.fields, u", "))}});
  }
  return S_OK;
}

/// Lists what feature datasets hold too, under the paths by which it is opened from the container at `path`. A table
/// of a file may hold a slash in its name, as "roads/2020", which its path keeps.
HRESULT ListContents(const IDatasetContainer& container, StringView path, const String& prefix, Json& list) {
  for (const DatasetEntry& entry : container.Contents()) {
    // From the container "/d/a.gpkg", the entry "/d/a.gpkg/roads/2020" gives "roads/2020", where
    // FileName would keep "2020" alone. The added slash stops "/d/a.gpkg2" from matching, and the
    // 1 skips it. A path that does not begin so falls back to its file name.
    const StringView own = StringView(entry.catalog_path).starts_with(Concat(path, u"/"))
                               ? StringView(entry.catalog_path).substr(path.size() + 1)
                               : FileName(entry.catalog_path);
    const String name = prefix + String(own);
    list.push_back({{"name", ToUtf8(name)}, {"type", ToUtf8(DatasetTypeName(entry.type))}});
    if (entry.type != DatasetType::FeatureDataset) continue;
    ComPtr<IFeatureDataset> dataset;
    // The recursion passes the dataset's own path, against which its entries are cut, and a longer
    // prefix: "Streets" inside "Transport" is listed as "Transport/Streets", right after
    // "Transport" in the same flat list.
    RETURN_IF_FAILED(container.Workspace()->OpenFeatureDataset(entry.name, &dataset));
    RETURN_IF_FAILED(ListContents(*dataset, dataset->CatalogPath(), name + u"/", list));
  }
  return S_OK;
}

/// The tables of a folder whose file names are not UTF-8, which no command can name, so that they are told of rather
/// than missing unseen: a shapefile once, without its dBASE table.
StringArray TablesNotUtf8(StringView folder) {
  StringArray files = NamesNotUtf8(folder);
  std::erase_if(files, [](const String& file) { return !gdb::IsFolderTable(file); });
  StringArray tables;
  for (const String& file : files) {
    // "a.dbf" is dropped when "a.shp" is in the list too, whatever the case of the letters; a .dbf
    // on its own is kept as a table.
    const bool is_companion = EndsWithIgnoringCase(file, u".dbf") &&
                              ContainsIgnoringCase(files, Concat(WithoutExtension(file), u".shp"));
    if (!is_companion) tables.push_back(Concat(u"\"", file, u"\""));
  }
  return tables;
}

// Adds at most one warning, which names all the tables together, and only for a workspace of the
// file system kind.
void WarnOfTablesNotUtf8(const IWorkspace& workspace, Json& description) {
  if (workspace.Kind() != WorkspaceType::FileSystem) return;
  const StringArray tables = TablesNotUtf8(workspace.CatalogPath());
  if (tables.empty()) return;
  const bool one = tables.size() == 1;
  description["warnings"].push_back(ToUtf8(Format(
      u"%s %s not listed: a name that is not UTF-8 text, shown here with each byte that is not as \\xFF, cannot be "
      u"given to a command, so %s cannot be used. Rename %s in UTF-8.",
      Join(tables, u", "), one ? u"is" : u"are", one ? u"the file" : u"the files", one ? u"it" : u"them")));
}

}  // namespace

HRESULT DescribeDataset(IDataset& dataset, Json* description) {
  *description = {{"name", ToUtf8(dataset.Name())},
                  {"type", ToUtf8(DatasetTypeName(dataset.Type()))},
                  {"path", ToUtf8(dataset.CatalogPath())}};
  if (const auto reference = dataset.SpatialReference())
    (*description)["coordinate_system"] = DescribeReference(*reference);
  // Each of these branches returns, so their order decides how an object with more than one of the
  // interfaces is described.
  if (const auto table = As<ITable>(&dataset)) return DescribeTable(*table, *description);
  if (const auto network = As<INetworkDataset>(&dataset)) return DescribeNetwork(*network, *description);
  const auto container = As<IDatasetContainer>(&dataset);
  if (!container) return S_OK;
  // The array is assigned before the listing starts, so an empty container shows an empty list
  // instead of no key.
  RETURN_IF_FAILED(ListContents(*container, dataset.CatalogPath(), {}, (*description)["contents"] = Json::array()));
  if (const auto workspace = As<IWorkspace>(&dataset)) WarnOfTablesNotUtf8(*workspace, *description);
  return S_OK;
}

}  // namespace trellion
