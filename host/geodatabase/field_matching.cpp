/*
 * Pairs the editable source fields with target fields by position and lists the names of those
 * left without one.
 */
#include "host/geodatabase/field_matching.h"

namespace trellion::gdb {

MatchedFields MatchFieldsByName(const FieldDefs& from, const FieldDefs& to, const FieldDefs& renamed) {
  MatchedFields matched;
  for (std::int32_t i = 0; i < from.Count(); ++i) {
    if (!from[i].editable) continue;
    const bool is_shape = from[i].type == FieldType::Geometry;
    std::int32_t match = is_shape ? to.Find(FieldType::Geometry) : to.Find(from[i].name);
    // Captures match by reference, so the second call judges the renamed field; kNoField is ruled
    // out before it could serve as an index.
    const auto takes_values = [&] { return match != kNoField && to[match].editable; };
    if (!takes_values() && !is_shape) match = to.Find(renamed[i].name);
    if (takes_values()) {
      matched.pairs.emplace_back(i, match);
    } else {
      matched.left_out.push_back(from[i].name);
    }
  }
  return matched;
}

}  // namespace trellion::gdb
