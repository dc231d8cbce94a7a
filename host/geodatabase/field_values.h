#pragma once

#include <cstdint>
#include <optional>

#include "host/api/fields.h"
#include "host/api/tables.h"
#include "host/geodatabase/sqlite.h"
#include "platform/variant.h"

namespace trellion::gdb {

/// What a new row holds: the field's default, or else null, or zero or "" where null is not allowed.
Variant InitialValue(const FieldDef& field);

/// Whether the value can be stored as it is.
bool Fits(const FieldDef& field, const Variant& value);

/// The row that a value is for, as a message names it: its table, and its object ID once it has one.
struct RowName {
  StringView table;
  std::optional<ObjectId> id;

  /// Such as `Row 5 of "Streets"`, `A new row of "Streets"`, or `A row` when the table is not known.
  String Text() const;
};

/// Notes a value for a field of numbers that is not a number, which SQLite stores as null, or is -0, which it stores as
/// 0, so that the command can warn of it: once a field, naming the first row, and counting the others.
void NoteIfNotANumber(const FieldDef& field, const Variant& value, const RowName& row);
/// The same, for a value of a field of numbers that is known to be none.
void NoteNotANumber(StringView field, const RowName& row);
/// The same, for a value of a field of numbers that is -0, which SQLite stores as 0.
void NoteMinusZero(StringView field, const RowName& row);
/// One warning for each field that was given values that are not numbers since they were last taken.
StringArray TakeNotANumberWarnings();
/// Has the warnings of `table`, which mirrors the file at `path`, a shapefile or a dBASE table that was written from
/// it, tell of the file: of its records counted from 1, where the table's IDs count from 0, and of what the file holds.
void TellNotANumbersOfFile(StringView table, StringView path);

/// A value given to a field of numbers that the field holds as another number once converted, with both as text.
struct StoredOtherwise {
  String given;
  String stored;  ///< Empty where the field holds the value given.
};
/// Of `value` converted to `converted` for the field: a number that a field of single-precision numbers rounds, or an
/// integer beyond 2^53, given as digits or as a 64-bit integer, that a field of doubles holds as another.
StoredOtherwise HeldOtherwise(const FieldDef& field, const Variant& value, const Variant& converted);
/// What is said of such an integer, which was `written` to a file or stored.
String OtherIntegerNote(StringView field, StringView given, StringView held, bool written);

/// Converts a value so that it fits the field, or says why it cannot, naming `row`.
HRESULT Coerce(const FieldDef& field, Variant& value, const RowName& row = {});

class ValueRows;

/// Binds a value that fits its field to a `Statement` or to `ValueRows`. `srs_id` is the GeoPackage's number for the
/// table's spatial reference.
template <class Parameters>
void BindValue(Parameters& statement, int parameter, const FieldDef& field, const Variant& value, std::int32_t srs_id);

/// Whether a shape's kind suits a field of shapes of `type`.
bool ShapeFits(GeometryType type, const Shape& shape);

/// Fails, naming the row, the field, the ordinate and the point, unless every ordinate of the shape that a field of
/// this layout keeps is a finite number: x and y, z where it has them, and m where it has them, of which one that is
/// not a number stands for none and counts as finite.
HRESULT CheckFiniteShape(const Shape& shape, bool has_z, bool has_m, StringView field, const RowName& row);

/// Fails, naming the row and the field, where the length or area of a shape, which the store keeps beside it, is
/// beyond the range of doubles although its coordinates are finite, as that of a line from -1e308 to 1e308 is.
HRESULT CheckFiniteMeasure(StringView measure, double value, StringView field, const RowName& row);

/// Fails, saying why, where a shape read from a file cannot stand as one: a coordinate that is not a finite number, a
/// length or area beyond the range of doubles, a part of a line with a single point, or a ring with fewer than three
/// points besides the one that closes it.
HRESULT CheckShapeRead(const Shape& shape);

/// The table's name in a message: for a class of an analysis, as the user names the sub-layer, "Route/Stops".
String TableNameForMessages(const ITable& table);

/// Fails, naming the source and the target, unless the shapes of `source`, of kind `given`, can be appended to the
/// class or file `target`, whose shapes are of kind `held`: a class keeps to one kind, though a point goes among
/// multipoints.
HRESULT CheckAppendedShapes(StringView source, GeometryType given, StringView target, GeometryType held);

/// What is said where the shapes of `source`, appended to `target`, have heights (z) or measures (m) that the target
/// does not keep, which are left out; empty where they lose nothing.
String DimensionsLeftOut(StringView source, const GeometryDef& given, StringView target, bool keeps_z, bool keeps_m);

/// What is said where the shapes of `source`, in the coordinate system `given`, are appended to `target`, in `held`,
/// and one of the two is none: the shapes are written as they are, so they read back without their system, or in the
/// target's; empty where both have one or neither has.
String AppendedWithoutReference(StringView source, const ISpatialReference* given, StringView target,
                                const ISpatialReference* held);

/// How a field keeps its shapes.
struct ShapeLayout {
  bool has_z = false;
  bool has_m = false;
  std::int32_t srs_id = 0;
  bool operator==(const ShapeLayout&) const = default;
};

/// Binds a shape as a GeoPackage geometry, and an empty one as null.
template <class Parameters>
void BindShape(Parameters& statement, int parameter, const Shape& shape, ShapeLayout layout);

HRESULT ReadValue(const Statement& statement, int column, const FieldDef& field, Variant* value);

}  // namespace trellion::gdb
