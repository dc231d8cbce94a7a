/*
 * Decides which fields the output edges, the override points and the change log have. The edge
 * fields are built first, with usable grid sizes in the shape field, and OverrideFields then takes
 * its spatial reference and grid from them.
 */
#include "src/dissolve/run/field_sets.h"

#include "host/api/spatial_grid.h"
#include "src/dissolve/edge_source.h"
#include "src/dissolve/messages.h"

namespace trellion::dissolve {
namespace {

HRESULT EnsureGridSizes(IFeatureClass& edges, IGPMessages& messages, GeometryDef& geometry) {
  // An empty list or a first size of 0 counts as no grid, so sizes are calculated from the input
  // edges. A list that starts with 1000 is kept as it is.
  if (!geometry.grid_sizes.empty() && geometry.grid_sizes.front() > 0) return S_OK;
  AddDissolveMessage(messages, S_OK, text::kCreatingDefaultGrid);
  return CalculateGridSizes(edges, &geometry.grid_sizes);
}

/// The ends that lie on an override junction lose their levels.
HRESULT MakeElevationsNullable(const NetworkSource& source, FieldDefs& fields) {
  if (source.from_elevation_field.empty() || source.to_elevation_field.empty()) return S_OK;
  for (const String& name : {source.from_elevation_field, source.to_elevation_field}) {
    const std::int32_t index = fields.Find(name);
    if (index == kNoField) {
      return Failure(E_INVALIDARG,
                     Format(u"No dissolve rule covers the elevation field %s. Do not use either elevation "
                            u"field for directions.",
                            name));
    }
    // EdgeWriter later stores null in these fields, which a field that forbids null could not
    // take.
    fields.Edit(index).nullable = true;
  }
  return S_OK;
}

}  // namespace

HRESULT BuildDissolvedFields(const InputNetwork& input, std::span<const std::int32_t> owned, IGPMessages& messages,
                             FieldDefs* fields) {
  const FieldDefs all = input.edges->Fields();
  FieldDef shape = input.edges->ShapeFieldDef();
  RETURN_IF_FAILED(EnsureGridSizes(*input.edges, messages, shape.geometry));

  *fields = {all[all.Find(FieldType::ObjectId)], shape};
  // Fields get new positions here. With `owned` as {4, 7}, input field 4 comes third, after the
  // object ID and the shape, and the length comes last.
  for (const std::int32_t index : owned) fields->Add(all[index]);
  if (const std::int32_t length = all.Find(input.edges->LengthFieldName()); length != kNoField)
    fields->Add(all[length]);
  return MakeElevationsNullable(input.edge_source, *fields);
}

FieldDefs OverrideFields(const FieldDefs& dissolved_fields) {
  const GeometryDef& lines = dissolved_fields[dissolved_fields.Find(FieldType::Geometry)].geometry;
  return {
      ObjectIdField(u"OID"),
      ShapeField(
          {.type = GeometryType::Point, .spatial_reference = lines.spatial_reference, .grid_sizes = lines.grid_sizes}),
      {String(kOverrideElevationField), FieldType::Long}};
}

FieldDefs ChangeLogFields() {
  // The order must match ChangeLogField: the object ID takes position 0, so OriginalOID is at
  // kOriginalId, which is 1.
  return {ObjectIdField(u"OID"),
          {u"OriginalOID", FieldType::Long},
          {u"DissolvedOID", FieldType::Long},
          {u"OriginalFromPosAlongDissolved", FieldType::Double},
          {u"OriginalToPosAlongDissolved", FieldType::Double}};
}

}  // namespace trellion::dissolve
