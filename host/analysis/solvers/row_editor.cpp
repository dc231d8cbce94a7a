/*
 * Writes values into row buffers by field name or index, and puts finished rows into a table. The
 * first failure is kept and makes later setters do nothing, so callers can fill a whole row and
 * let Insert report what went wrong. OutputRows must have been opened before a field is set, since
 * opening supplies the buffer.
 */
#include "host/analysis/solvers/row_editor.h"

#include <algorithm>

#include "host/api/geometry.h"

namespace trellion {

void RowEditor::Set(std::int32_t field, Variant value) {
  if (field == kNoField || FAILED(outcome_)) return;
  const FieldDef& definition = row_->Fields()[field];
  const auto room = static_cast<std::size_t>(definition.length);
  // A length of 0 sets no limit. With a length of 5, "Station" is stored as "Stati".
  if (definition.type == FieldType::Text && room > 0 && value.Text().size() > room)
    value = value.Text().substr(0, room);
  outcome_ = row_->SetValue(field, std::move(value));
}

void RowEditor::SetAmounts(StringView prefix, std::span<const String> attributes, std::span<const double> amounts) {
  auto entry = amount_fields_.find(prefix);
  if (entry == amount_fields_.end()) entry = amount_fields_.emplace(String(prefix), AmountFields()).first;
  AmountFields& known = entry->second;
  // The remembered indexes fit one list of attributes, so a different list under the same prefix
  // is looked up afresh.
  if (!std::ranges::equal(known.attributes, attributes)) {
    known.attributes.assign(attributes.begin(), attributes.end());
    known.fields.clear();
    for (const String& attribute : attributes) known.fields.push_back(row_->Fields().Find(Concat(prefix, attribute)));
  }
  for (std::size_t i = 0; i < attributes.size(); ++i)
    Set(known.fields[i], i < amounts.size() ? Variant(amounts[i]) : Variant::Null());
}

std::int32_t RowEditor::FieldOf(StringView name) {
  if (const auto found = fields_.find(name); found != fields_.end()) return found->second;
  // The outcome for a name that the class lacks is remembered too, so it costs one search.
  return fields_.emplace(String(name), row_->Fields().Find(name)).first->second;
}

void RowEditor::SetShape(Shape shape, ISpatialReference* reference) {
  if (FAILED(outcome_)) return;
  // The temporary geometry lives until the whole statement ends, and so through the call to
  // SetGeometry.
  outcome_ = row_->SetGeometry(shape.IsEmpty() ? nullptr : MakeGeometry(std::move(shape), reference).Get());
}

HRESULT OutputRows::Replace(INetworkContext& context, StringView class_name) {
  ComPtr<ITable> table;
  RETURN_IF_FAILED(context.OpenClass(class_name, &table));
  RETURN_IF_FAILED(table->Truncate());
  return Open(*table);
}

HRESULT OutputRows::OpenToReplace(INetworkContext& context, StringView class_name) {
  RETURN_IF_FAILED(context.OpenClass(class_name, &replaced_));
  return Open(*replaced_);
}

HRESULT OutputRows::EmptyOpened() {
  if (!replaced_) return Failure(E_UNEXPECTED, u"No class was opened to be emptied.");
  // The exchange lets go of the table, so a second call without a new OpenToReplace fails.
  return std::exchange(replaced_, nullptr)->Truncate();
}

HRESULT OutputRows::Open(ITable& table) {
  buffer_ = table.CreateRowBuffer();
  row_ = buffer_.Get();
  // Another class may have the same name at another index, so what was learned from the old buffer
  // must go.
  ForgetFields();
  return table.OpenInsertCursor(&cursor_);
}

HRESULT OutputRows::Insert(ObjectId* id) {
  RETURN_IF_FAILED(Outcome());
  return cursor_->Insert(*buffer_, id);
}

}  // namespace trellion
