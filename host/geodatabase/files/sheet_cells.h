#pragma once

#include <cstddef>
#include <cstdint>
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

/// A text of a cell of an .ods that GDAL reads otherwise than the sheet gives it: it leaves out the blanks, tabs and
/// line breaks that a sheet writes as elements of their own, as it writes a run of blanks, and reads a text that
/// begins as a formula does, "of:=", as the value of that formula.
struct OdsCellText {
  std::int64_t row = 0;  ///< Counted from 1 with the first row, as GDAL counts the features.
  std::size_t column = 0;
  std::string read;     ///< As GDAL reads it, but for a text that begins as a formula.
  std::string written;  ///< As the sheet gives it.
  bool formula = false;  ///< Whether it begins as a formula, so that GDAL reads whatever the formula gives.
};

/// What GDAL does not read of a sheet of an .ods as it is.
struct OdsSheet {
  /// The type that the values below the first row of each column hold, where they are all numbers or all dates, and
  /// none where they are texts, of mixed kinds or absent. GDAL tells a column's type by its cell in the second row, and
  /// reads a column whose cell there is empty as text, with its numbers and dates in the words of the file.
  std::vector<std::optional<FieldType>> types;
  /// Whether the values below the first row of each column are all times of day, which GDAL reads as texts such as
  /// 13:45:30, but as the file writes them, such as PT13H45M30S, in a column whose cell in the second row is empty.
  std::vector<bool> times;
  std::vector<OdsCellText> texts;  ///< In the order of their rows, then of their columns.
};

/// The texts of the cells of the sheet `sheet` of the .xlsx at `path` that GDAL reads with their guides to reading, as
/// a file written in Japanese gives them, though a sheet shows them without, in the order of their rows and columns.
HRESULT ReadXlsxTexts(StringView path, StringView sheet, std::vector<OdsCellText>* texts);

/// Reads the first `columns` columns of the sheet `sheet` of the .ods at `path`. Their kinds are read only where
/// `with_types`, and the texts written with such elements in any case, but only where the file holds such an element.
HRESULT ReadOdsSheet(StringView path, StringView sheet, std::size_t columns, bool with_types, OdsSheet* read);

}  // namespace trellion::gdb
