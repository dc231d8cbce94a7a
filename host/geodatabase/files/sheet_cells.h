#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/api/fields.h"
#include "host/geodatabase/files/read_notes.h"
#include "platform/result.h"
#include "platform/text.h"

class OGRFeatureDefn;
class OGRLayer;

namespace trellion::gdb {

/// Whether GDAL reads the file as a spreadsheet, by its extension.
bool IsSpreadsheet(StringView path);

/// Whether a layer of the spreadsheet that GDAL reads at `read_path` is a sheet of its first row alone, which GDAL
/// reads as one row of fields named Field1 and on whatever it is told of that row, where the row names the fields.
bool IsSheetOfNamesAlone(const std::string& read_path, OGRLayer& layer);

/// Notes a first row of a sheet, or a first line of a delimited text, that holds numbers, which GDAL is told to read as
/// the names of the fields, as they name them, where a file without names would have its first values there. `row` is
/// "row" or "line".
void NoteNumbersAsNames(const OGRFeatureDefn& layout, StringView row, ReadNotes& notes);

/// The type that the values below the first row of each of the first `columns` columns of the sheet `sheet` of the .ods
/// at `path` hold, where they are all numbers or all dates, and none where they are texts, of mixed kinds or absent.
/// GDAL tells a column's type by its cell in the second row, and reads a column whose cell there is empty as text,
/// with its numbers and dates in the words of the file.
HRESULT ReadOdsColumnTypes(StringView path, StringView sheet, std::size_t columns,
                           std::vector<std::optional<FieldType>>* types);

}  // namespace trellion::gdb
