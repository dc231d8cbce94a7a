#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "host/api/fields.h"
#include "platform/result.h"
#include "platform/text.h"

namespace trellion::gdb {

/// The type that the values below the first row of each of the first `columns` columns of the sheet `sheet` of the .ods
/// at `path` hold, where they are all numbers or all dates, and none where they are texts, of mixed kinds or absent.
/// GDAL tells a column's type by its cell in the second row, and reads a column whose cell there is empty as text,
/// with its numbers and dates in the words of the file.
HRESULT ReadOdsColumnTypes(StringView path, StringView sheet, std::size_t columns,
                           std::vector<std::optional<FieldType>>* types);

}  // namespace trellion::gdb
