/*
 * Builds the table layout for one kind of traversed element: fixed identifying fields first, then
 * a pair of cost fields for each distinct attribute.
 */
#include "host/api/traversal.h"

namespace trellion {

FieldDefs TraversalFields(ElementType type, std::span<const String> cost_attributes, ISpatialReference* reference,
                          bool has_z) {
  FieldDefs fields{ObjectIdField()};
  if (type != ElementType::Turn)
    fields.Add(
        ShapeField({type == ElementType::Edge ? GeometryType::Polyline : GeometryType::Point, reference, has_z}));
  for (const char16_t* name : {u"SourceID", u"SourceOID", u"ElementID", u"RouteID", u"Sequence"})
    fields.Add({name, FieldType::Long});
  if (type == ElementType::Edge) {
    for (const char16_t* name : {u"FromPosition", u"ToPosition"}) fields.Add({name, FieldType::Double});
  }
  for (const String& attribute : cost_attributes) {
    // Looking up the name first drops repeats: "Time", "Length", "Time" gives Attr_Time,
    // Cumul_Time, Attr_Length and Cumul_Length.
    for (const char16_t* prefix : {u"Attr_", u"Cumul_"})
      if (fields.Find(prefix + attribute) == kNoField) fields.Add({prefix + attribute, FieldType::Double});
  }
  return fields;
}

}  // namespace trellion
