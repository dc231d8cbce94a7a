/*
 * Implements the operations on turn classes and turn tables that the tools share. Creation builds
 * the field list first, then the class, and last enters the class in a network if the request
 * names one. The table tests differ only in the layout flag they pass to one helper, and the
 * conversion is handed on whole. Results come back through pointers, with the HRESULT telling
 * failure apart from a plain "no".
 */
#include "src/netdataset/turns/dataset_utilities.h"

#include <algorithm>

#include "host/api/catalog.h"
#include "host/api/gp_utilities.h"
#include "host/api/network_dataset.h"
#include "host/api/turn_description.h"
#include "platform/files.h"
#include "src/netdataset/turns/turn_conversion.h"
#include "src/netdataset/turns/turn_tables.h"
#include "src/resources/turn_texts.h"

namespace trellion {
namespace {

/// A field named like a required one is left out.
FieldDefs WithExtraFields(const FieldDefs& extra_fields, std::int32_t max_edges) {
  FieldDefs fields = TurnDescription::RequiredFields(max_edges);
  // The search runs over the growing list, so of two extra fields with one name only the first is
  // kept.
  for (const FieldDef& extra : extra_fields)
    if (fields.Find(extra.name) == kNoField) fields.Add(extra);
  return fields;
}

FieldDefs TurnClassFields(const TurnClassRequest& request, bool has_z) {
  FieldDefs fields = WithExtraFields(request.extra_fields, request.max_edges);

  GeometryDef& geometry = fields.Edit(fields.Find(TurnDescription::kShapeField)).geometry;
  // This replaces the whole geometry definition, so the grid sizes have to be added after it.
  // Sizes of zero or less are skipped: 500, 0, 2000 becomes 500, 2000.
  geometry = {GeometryType::Polyline, request.spatial_reference, has_z};
  for (const double size : request.spatial_grids)
    if (size > 0) geometry.grid_sizes.push_back(size);
  return fields;
}

HRESULT AddTurnSourceToNetwork(const IFeatureClass& turns, const IDataElement& element) {
  ComPtr<INetworkDataset> network;
  RETURN_IF_FAILED(OpenDataset(element.CatalogPath(), &network));
  // A class that replaces one of its name is a source already.
  const NetworkSource* known = network->Definition().FindSource(turns.Name());
  // A source of the same name but another type does not count, and AddSource then decides the
  // result.
  if (known && known->type == SourceType::Turn) return S_OK;
  return network->AddSource({.name = turns.Name(), .type = SourceType::Turn});
}

// A table that is no turn table is not a failure: the result is S_OK with the flag false and the
// columns reset to their defaults.
HRESULT TestTurnTable(IDETable* table, bool general_layout, bool* is_turn_table, TurnTableColumns* columns) {
  if (!table || !is_turn_table || !columns) return E_INVALIDARG;
  const std::optional<TurnTableColumns> found = FindTurnTableColumns(table->Fields(), general_layout);
  *is_turn_table = found.has_value();
  return Return(columns, found.value_or(TurnTableColumns{}));
}

}  // namespace

std::optional<FieldDef> FieldBarringFurtherEdges(const FieldDefs& extra_fields, std::int32_t max_edges) {
  // The required fields have their types, so only a further edge's can be mistyped.
  const FieldDefs fields = WithExtraFields(extra_fields, max_edges);
  const FieldDef* mistyped = TurnDescription::MistypedEdgeField(fields, TurnDescription::kMostEdges);
  // The field is returned as a copy, so the caller holds nothing that refers to the local list.
  return mistyped ? std::optional(*mistyped) : std::nullopt;
}

// Returns S_FALSE, not an error, if cancelled before the start, so callers have to test for it
// apart from FAILED. The path and the extra fields are checked before anything is created.
HRESULT GPNetworkDatasetUtilities::CreateTurnFeatureClassAtPathEx(const TurnClassRequest& request, ITrackCancel* cancel,
                                                                  bool has_z) {
  if (!request.output) return E_POINTER;
  if (IsCancelled(cancel)) return S_FALSE;
  ComPtr<IGPUtilities> utilities;
  RETURN_IF_FAILED(Create(clsid::kGPUtilities, &utilities));
  const String path = utilities->GetCatalogPath(*request.output);
  if (DatasetTypeAt(path)) return Failure(kTurnClassExists, Format(text::kTurnOutputExists, path));
  if (const std::optional<FieldDef> barring = FieldBarringFurtherEdges(request.extra_fields, request.max_edges)) {
    return Failure(E_INVALIDARG, Format(u"The field %s is of type %s, but its name is kept for a further edge of "
                                        u"turns. Rename or delete it.",
                                        barring->name, FieldTypeName(barring->type)));
  }

  ComPtr<IDatasetContainer> container;
  RETURN_IF_FAILED(OpenDataset(ParentPath(path), &container));
  // In a folder the class is named without its extension, so C:\data\turns.shp gives turns.
  // Elsewhere the last part of the path is used as it stands.
  const bool is_file = container->Workspace()->Kind() == WorkspaceType::FileSystem;
  ComPtr<IFeatureClass> turns;
  RETURN_IF_FAILED(container->CreateFeatureClass(FileName(is_file ? WithoutExtension(path) : path),
                                                 TurnClassFields(request, has_z), &turns));
  // The class exists by now, and a failure to add the source does not remove it here. A caller who
  // wants both or neither needs a transaction around the call, as the creating tool has.
  return request.network ? AddTurnSourceToNetwork(*turns, *request.network) : S_OK;
}

HRESULT GPNetworkDatasetUtilities::AddSpatialIndex(IFeatureClass* features) {
  if (!features) return E_INVALIDARG;
  const String shape = features->ShapeFieldName();
  // Only an index on the shape field alone counts; one that covers further fields does not.
  for (const IndexDef& index : features->Indexes())
    if (index.fields.size() == 1 && EqualsIgnoringCase(index.fields.front(), shape)) return S_OK;
  const HRESULT result = features->AddIndex({Concat(features->Name(), u"_", shape), {shape}});
  // An index of that name may exist although the loop did not find it. That counts as success, and
  // the error information is cleared so that it is not taken for a later call's.
  if (result != data_error::kIndexExists) return result;
  ClearErrorInfo();
  return S_OK;
}

// The edge count decides the answer: it is 0 for geometry other than polylines, and a class with a
// count of 0 is not a turn class.
HRESULT GPNetworkDatasetUtilities::IsTurnFeatureClass(IDETable* features, bool* is_turn_class,
                                                      std::int32_t* max_edges) {
  if (!features) return E_INVALIDARG;
  if (!is_turn_class || !max_edges) return E_POINTER;
  *max_edges = features->Geometry().type == GeometryType::Polyline ? TurnDescription(features->Fields()).MaxEdges() : 0;
  return Return(is_turn_class, *max_edges > 0);
}

HRESULT GPNetworkDatasetUtilities::IsTurnTable(IDETable* table, bool* is_turn_table, TurnTableColumns* columns) {
  return TestTurnTable(table, true, is_turn_table, columns);
}

HRESULT GPNetworkDatasetUtilities::IsOldFormatTurnTable(IDETable* table, bool* is_turn_table,
                                                        TurnTableColumns* columns) {
  return TestTurnTable(table, false, is_turn_table, columns);
}

// The messages may be null, as GetTurnTableAttributeFields passes them.
HRESULT GPNetworkDatasetUtilities::GetTurnTableAttributeFieldsEx(ITable* table, IGPMessages* messages,
                                                                 TurnAttributeFields* attributes) {
  if (!table) return E_INVALIDARG;
  return attributes ? Return(attributes, ChooseTurnAttributeFields(table->Fields(), messages)) : E_POINTER;
}

HRESULT GPNetworkDatasetUtilities::ConvertTurnTable(const TurnConversion& conversion, ITrackCancel* cancel,
                                                    IGPMessages* messages) {
  return ConvertTurnRows(conversion, cancel, messages);
}

}  // namespace trellion
