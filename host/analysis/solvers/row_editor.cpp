#include "host/analysis/solvers/row_editor.h"

#include "host/api/geometry.h"

namespace trellion {

void RowEditor::Set(std::int32_t field, Variant value) {
  if (field == kNoField || FAILED(outcome_)) return;
  const FieldDef& definition = row_->Fields()[field];
  const auto room = static_cast<std::size_t>(definition.length);
  if (definition.type == FieldType::Text && room > 0 && value.Text().size() > room)
    value = value.Text().substr(0, room);
  outcome_ = row_->SetValue(field, std::move(value));
}

void RowEditor::SetAmounts(StringView prefix, std::span<const String> attributes, std::span<const double> amounts) {
  for (std::size_t i = 0; i < attributes.size(); ++i)
    Set(Concat(prefix, attributes[i]), i < amounts.size() ? Variant(amounts[i]) : Variant::Null());
}

void RowEditor::SetShape(Shape shape, ISpatialReference* reference) {
  if (FAILED(outcome_)) return;
  outcome_ = row_->SetGeometry(shape.IsEmpty() ? nullptr : MakeGeometry(std::move(shape), reference).Get());
}

HRESULT OutputRows::Replace(INetworkContext& context, StringView class_name) {
  ComPtr<ITable> table;
  RETURN_IF_FAILED(context.OpenClass(class_name, &table));
  RETURN_IF_FAILED(table->Truncate());
  return Open(*table);
}

HRESULT OutputRows::Open(ITable& table) {
  buffer_ = table.CreateRowBuffer();
  row_ = buffer_.Get();
  return table.OpenInsertCursor(&cursor_);
}

HRESULT OutputRows::Insert(ObjectId* id) {
  RETURN_IF_FAILED(Outcome());
  return cursor_->Insert(*buffer_, id);
}

}  // namespace trellion
