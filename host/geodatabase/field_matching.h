#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/api/fields.h"

namespace trellion::gdb {

/// The position of a field among those of the rows given, and of the target's field that takes its values.
using FieldPair = std::pair<std::int32_t, std::int32_t>;

/// Where the fields of appended rows go: to a class of a geodatabase, a table of a folder, or any file.
struct MatchedFields {
  std::vector<FieldPair> pairs;
  /// The names of the editable fields, the shape among them, that the target has no place for.
  StringArray left_out;
};

/// Matches each editable field of `from` to the field of `to` of the same name, in any letter case, or else to the one
/// that a copy to the target would have renamed it to, at the same position in `renamed`; and the shape to the target's
/// shape. A field that the store fills itself, such as an object ID or the length of the shapes, takes no values.
MatchedFields MatchFieldsByName(const FieldDefs& from, const FieldDefs& to, const FieldDefs& renamed);

}  // namespace trellion::gdb
