#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/api/tables.h"
#include "host/geodatabase/batch_writer.h"
#include "host/geodatabase/field_values.h"

namespace trellion::gdb {

/// What filling a row of one version of a table needs to know of its fields. It holds no host object, so that any
/// thread may read it.
struct RowLayout {
  struct Column {
    String name;
    FieldType type = FieldType::Long;
    std::int32_t length = 0;
    bool editable = true;
    GeometryType geometry = GeometryType::None;
    bool operator==(const Column&) const = default;
  };

  String table;
  std::vector<Column> columns;
  ShapeLayout shape;
  std::int32_t length_field = kNoField;
  std::int32_t area_field = kNoField;
  /// A row of the fields' initial values.
  ValueRows defaults;

  /// Whether rows made for one suit the other.
  bool Matches(const RowLayout& other) const {
    return columns == other.columns && shape == other.shape && length_field == other.length_field &&
           area_field == other.area_field;
  }
};

/// `table` is the name that a refusal gives.
std::shared_ptr<const RowLayout> MakeRowLayout(StringView table, const FieldDefs& fields, std::int32_t srs_id,
                                               std::int32_t length_field, std::int32_t area_field);

/// Rows that are converted and encoded as they are filled, on the thread that fills them.
class EncodedRows final : public RowBatch {
 public:
  explicit EncodedRows(std::shared_ptr<const RowLayout> layout)
      : layout_(std::move(layout)), rows_(ValueRows::Reused(static_cast<int>(layout_->columns.size()))) {}

  std::unique_ptr<RowBatch> MakeEmpty() const override { return std::make_unique<EncodedRows>(layout_); }
  void AddRow() override { rows_.AddRowLike(layout_->defaults); }
  std::size_t Rows() const override { return rows_.Rows(); }

  void SetInteger(std::int32_t field, std::int64_t value) override;
  void SetNumber(std::int32_t field, double value) override;
  void SetText(std::int32_t field, StringView text) override;
  void SetShape(std::int32_t field, const Shape& shape) override;

  HRESULT Outcome() const override;

  const RowLayout& Layout() const { return *layout_; }
  ValueRows TakeRows() { return std::move(rows_); }

 private:
  /// The column to set, unless the value is to be passed over.
  const RowLayout::Column* Target(std::int32_t field) const;
  void Refuse(HRESULT result, String text);
  void Mismatch(const RowLayout::Column& column);
  /// Binds the shape's length or area to its field, unless it is beyond the range of doubles.
  void BindMeasure(StringView measure, std::int32_t field, double value);

  std::shared_ptr<const RowLayout> layout_;
  ValueRows rows_;
  HRESULT result_ = S_OK;
  String failure_;
};

}  // namespace trellion::gdb
