/*
 * Answers questions about a class from its field list and the flags of its roles.
 */
#include "host/api/analysis_classes.h"

namespace trellion {

// The first role that matches wins. A field without a role counts as input and lacks the hidden
// bit, so its name alone never makes it a location field.
std::int32_t ClassDefinition::Flags(StringView field) const {
  for (const FieldRole& role : roles) {
    if (EqualsIgnoringCase(role.field, field)) return role.flags;
  }
  return kInputField;
}

GeometryType ClassDefinition::ShapeType() const {
  const std::int32_t shape = fields.Find(FieldType::Geometry);
  return shape == kNoField ? GeometryType::None : fields[shape].geometry.type;
}

bool ClassDefinition::HasLocationFields() const { return (Flags(location_field::kPosition) & kHiddenField) != 0; }

std::int32_t ClassDefinition::RangesField() const {
  return (Flags(location_field::kRanges) & kHiddenField) != 0 ? fields.Find(location_field::kRanges) : kNoField;
}

}  // namespace trellion
