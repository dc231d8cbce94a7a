#include "host/network/builder/source_classes.h"

#include "host/api/turn_description.h"
#include "platform/format.h"

namespace trellion {
namespace {

HRESULT CheckShapes(const NetworkSource& source, ElevationModel elevation, const IFeatureClass& features) {
  const bool needs_points = source.Element() == ElementType::Junction;
  if (features.ShapeType() != (needs_points ? GeometryType::Point : GeometryType::Polyline)) {
    return Failure(E_INVALIDARG,
                   Format(u"The source %s must hold %s.", source.name, needs_points ? u"points" : u"lines"));
  }
  if (source.type == SourceType::Turn) {
    if (TurnDescription(features.Fields()).IsTurnClass()) return S_OK;
    return Failure(
        E_INVALIDARG,
        Format(u"The source %s lacks the fields of a turn class. Make it with CreateTurnFeatureClass.", source.name));
  }
  if (elevation == ElevationModel::ZCoordinates && !features.ShapeFieldDef().geometry.has_z) {
    return Failure(E_INVALIDARG,
                   Format(u"The network connects by Z coordinates, and the source %s has none.", source.name));
  }
  return S_OK;
}

HRESULT FindNumericField(const IFeatureClass& features, const String& name, std::int32_t* index) {
  if (name.empty()) return S_OK;
  const FieldDefs fields = features.Fields();
  *index = fields.Find(name);
  if (*index != kNoField && IsNumeric(fields[*index].type)) return S_OK;
  return Failure(E_INVALIDARG, Format(u"The source %s has no numeric field %s.", features.Name(), name));
}

HRESULT CheckStreetNameFields(const NetworkSource& source, const IFeatureClass& features) {
  if (!source.directions) return S_OK;
  for (const StreetNameFields& names : source.directions->street_names) {
    for (const String& name : {names.prefix_direction, names.prefix_type, names.street_name, names.suffix_type,
                               names.suffix_direction, names.full_name, names.highway_direction, names.language}) {
      if (name.empty() || features.FindField(name) != kNoField) continue;
      return Failure(E_INVALIDARG, Format(u"The source %s has no field %s for street names.", source.name, name));
    }
  }
  return S_OK;
}

/// Lets whoever opens the class, such as the locator, see the subtypes that the definition declares.
HRESULT PublishSubtypes(const NetworkSource& source, IFeatureClass& features) {
  Subtypes subtypes{source.subtype_field};
  for (const SourceSubtype& subtype : source.subtypes) subtypes.kinds.push_back({subtype.code, subtype.name});
  return subtypes.kinds.empty() ? S_OK : features.SetSubtypes(subtypes);
}

}  // namespace

HRESULT BindSource(IFeatureDataset& home, ElevationModel elevation, NetworkSource& source, SourceClass* bound) {
  RETURN_IF_FAILED(home.OpenFeatureClass(source.name, &bound->features));
  IFeatureClass& features = *bound->features;
  source.class_id = features.ClassId();
  RETURN_IF_FAILED(CheckShapes(source, elevation, features));
  RETURN_IF_FAILED(CheckStreetNameFields(source, features));

  if (elevation == ElevationModel::Fields) {
    const String& first = source.type == SourceType::Edge ? source.from_elevation_field : source.elevation_field;
    RETURN_IF_FAILED(FindNumericField(features, first, &bound->fields.from_elevation));
    RETURN_IF_FAILED(FindNumericField(features, source.to_elevation_field, &bound->fields.to_elevation));
  }
  RETURN_IF_FAILED(FindNumericField(features, source.subtype_field, &bound->fields.subtype));
  return PublishSubtypes(source, features);
}

}  // namespace trellion
