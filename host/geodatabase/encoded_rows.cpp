/*
 * Fills rows with plain values and checks each against its column as it is set. MakeRowLayout
 * reduces the field definitions to columns and one row of defaults, of which each added row starts
 * as a copy, so AddRow has to come before the setters. The setters find their column through
 * Target. Once a value is refused, Target gives null, later setters do nothing, and Outcome
 * reports the failure.
 */
#include "host/geodatabase/encoded_rows.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/format.h"

namespace trellion::gdb {
namespace {

/// A field's value is bound to the parameter of this number, as in the table's insert statements.
int ParameterOf(std::int32_t field) { return field + 1; }

}  // namespace

std::shared_ptr<const RowLayout> MakeRowLayout(StringView table, const FieldDefs& fields, std::int32_t srs_id,
                                               std::int32_t length_field, std::int32_t area_field) {
  auto layout = std::make_shared<RowLayout>();
  layout->table = String(table);
  layout->length_field = length_field;
  layout->area_field = area_field;
  // This serves a table without a geometry field; the loop replaces the whole shape layout when it
  // meets one.
  layout->shape.srs_id = srs_id;
  layout->defaults = ValueRows(fields.Count());
  layout->defaults.AddRow();
  for (std::int32_t i = 0; i < fields.Count(); ++i) {
    const FieldDef& field = fields[i];
    // Fields that are not editable get a column too, so that an index into columns is also the
    // field's position.
    layout->columns.push_back({field.name, field.type, field.length, field.editable, field.geometry.type});
    if (field.type == FieldType::Geometry) layout->shape = {field.geometry.has_z, field.geometry.has_m, srs_id};
    if (!field.editable) continue;
    // A default that does not convert is left null, for the store to refuse where null is not allowed.
    Variant initial = InitialValue(field);
    // Coerce converts in place, so the value bound below is the converted one: an integer default
    // of 5 for a field of doubles is bound as 5.0.
    if (Fits(field, initial) || SUCCEEDED(Coerce(field, initial))) {
      BindValue(layout->defaults, ParameterOf(i), field, initial, srs_id);
    } else {
      ClearErrorInfo();
    }
  }
  // A row without a shape has a length and area of 0, as one inserted from a row buffer has.
  if (fields.Find(FieldType::Geometry) != kNoField) {
    // Bound after the loop, which passes over fields that are not editable.
    if (length_field != kNoField) layout->defaults.Bind(ParameterOf(length_field), 0.0);
    if (area_field != kNoField) layout->defaults.Bind(ParameterOf(area_field), 0.0);
  }
  return layout;
}

// Null means that there is nothing to do, not that something failed, so a caller may pass kNoField
// for a field that the table lacks.
const RowLayout::Column* EncodedRows::Target(std::int32_t field) const {
  if (field == kNoField || FAILED(result_) || rows_.Rows() == 0) return nullptr;
  if (field < 0 || field >= std::ssize(layout_->columns)) return nullptr;
  const RowLayout::Column& column = layout_->columns[field];
  return column.editable ? &column : nullptr;
}

void EncodedRows::Refuse(HRESULT result, String text) {
  result_ = result;
  failure_ = std::move(text);
}

void EncodedRows::Mismatch(const RowLayout::Column& column) {
  Refuse(DISP_E_TYPEMISMATCH,
         Format(u"The field \"%s\" (%s) was given a value of another kind.", column.name, FieldTypeName(column.type)));
}

void EncodedRows::SetInteger(std::int32_t field, std::int64_t value) {
  const RowLayout::Column* column = Target(field);
  if (!column) return;
  switch (column->type) {
    case FieldType::Short:
      if (!std::in_range<std::int16_t>(value)) return Mismatch(*column);
      return rows_.Bind(ParameterOf(field), value);
    case FieldType::Long:
    case FieldType::ObjectId:
      if (!std::in_range<std::int32_t>(value)) return Mismatch(*column);
      return rows_.Bind(ParameterOf(field), value);
    case FieldType::Float:
    case FieldType::Double:
      // Integers share the rounding of reals here: 16777217 given to a Float field is bound as
      // 16777216.
      return SetNumber(field, static_cast<double>(value));
    default:
      return Mismatch(*column);
  }
}

void EncodedRows::SetNumber(std::int32_t field, double value) {
  const RowLayout::Column* column = Target(field);
  if (!column) return;
  const bool of_reals = column->type == FieldType::Double || column->type == FieldType::Float;
  if (std::isnan(value) && of_reals) NoteNotANumber(column->name, {.table = layout_->table});
  // Since -0 compares equal to 0, only the sign bit tells them apart.
  if (value == 0 && std::signbit(value) && of_reals) NoteMinusZero(column->name, {.table = layout_->table});
  if (column->type == FieldType::Double) return rows_.Bind(ParameterOf(field), value);
  // Integer fields refuse every real, even a whole one such as 3.0.
  if (column->type != FieldType::Float) return Mismatch(*column);
  // As a row buffer keeps it.
  if (IsBeyondSinglePrecision(value)) return Mismatch(*column);
  rows_.Bind(ParameterOf(field), static_cast<double>(static_cast<float>(value)));
}

void EncodedRows::SetText(std::int32_t field, StringView text) {
  const RowLayout::Column* column = Target(field);
  if (!column) return;
  if (column->type != FieldType::Text) return Mismatch(*column);
  // A length of 0 or less sets no limit. With a length of 10, ten characters pass and eleven are
  // refused.
  if (column->length > 0 && std::ssize(text) > column->length) {
    return Refuse(DISP_E_OVERFLOW, Format(u"A text of %d characters is too long for the field \"%s\", which holds %d.",
                                          text.size(), column->name, column->length));
  }
  rows_.Bind(ParameterOf(field), text);
}

void EncodedRows::SetShape(std::int32_t field, const Shape& shape) {
  const RowLayout::Column* column = Target(field);
  if (!column) return;
  if (column->type != FieldType::Geometry) return Mismatch(*column);
  // An empty shape suits any geometry type, as BindShape stores it as null.
  if (!shape.IsEmpty() && !ShapeFits(column->geometry, shape)) {
    const String given = shape.type == column->geometry ? String(u"several points")
                                                        : Format(u"a %s", GeometryTypeName(shape.type));
    return Refuse(DISP_E_TYPEMISMATCH, Format(u"The field \"%s\" takes a %s, and was given %s.", column->name,
                                              GeometryTypeName(column->geometry), given));
  }
  const ShapeLayout& layout = layout_->shape;
  if (const HRESULT finite =
          CheckFiniteShape(shape, layout.has_z, layout.has_m, column->name, {.table = layout_->table});
      FAILED(finite)) {
    // The message moves from the error info into failure_, where it waits for Outcome.
    return Refuse(finite, TakeErrorInfo(finite));
  }
  BindShape(rows_, ParameterOf(field), shape, layout_->shape);
  const bool empty = shape.IsEmpty();
  if (layout_->length_field != kNoField) BindMeasure(u"length", layout_->length_field, empty ? 0.0 : LengthOf(shape));
  if (layout_->area_field != kNoField) BindMeasure(u"area", layout_->area_field, empty ? 0.0 : AreaOf(shape));
}

// Indexes the columns directly, because Target would pass over a field that is not editable; the
// caller must have ruled out kNoField. Finite coordinates can still give an infinite measure: a
// line from x = -1e308 to 1e308 would be 2e308 long, beyond the largest double.
void EncodedRows::BindMeasure(StringView measure, std::int32_t field, double value) {
  const HRESULT finite = CheckFiniteMeasure(measure, value, layout_->columns[field].name, {.table = layout_->table});
  if (FAILED(finite)) return Refuse(finite, TakeErrorInfo(finite));
  rows_.Bind(ParameterOf(field), value);
}

// Nothing sets result_ back, so one refusal stands for the whole batch; a batch from MakeEmpty
// starts afresh.
HRESULT EncodedRows::Outcome() const { return SUCCEEDED(result_) ? S_OK : Failure(result_, failure_); }

}  // namespace trellion::gdb
