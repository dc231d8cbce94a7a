/*
 * Shows and edits how one field of an analysis class is filled: from an input field, from a value,
 * or from its default. Nothing is cached, as each read looks the entry up in the shared mappings
 * by the field's name. Writes convert the value to the field's type before they touch the entry.
 */
#include "src/layermodel/field_map_item.h"

#include <utility>

#include "host/api/solvers.h"
#include "host/api/value_text.h"
#include "src/framework/variant_text.h"

namespace trellion {
namespace {

/// For a field of numbers, texts or dates.
VARTYPE ValueTypeOf(FieldType type) {
  // Indexed by the field type's own number, so the order must follow FieldType up to Date. A later
  // type would read past the end; put_Value turns those away first.
  constexpr VARTYPE kValueTypes[] = {VT_I2, VT_I4, VT_R4, VT_R8, VT_BSTR, VT_DATE};
  return kValueTypes[static_cast<std::int32_t>(type)];
}

// Quotes a text only if it contains one of the characters in `quote_for`; with an empty set it is
// never quoted.
String Cell(StringView text, StringView quote_for) {
  if (text.empty()) return String(kEmptyMark);
  return text.find_first_of(quote_for) == StringView::npos ? String(text) : Concat(u"'", text, u"'");
}

}  // namespace

TQClassFieldMapItemHelper::TQClassFieldMapItemHelper(FieldDef field, ComPtr<IGPClassFieldMappings> mappings)
    : Implements(nullptr, kClass), field_(std::move(field)), mappings_(std::move(mappings)) {
  // An empty default becomes null, so that it equals the null that put_Value stores for no value.
  if (field_.default_value.IsEmpty()) field_.default_value = Variant::Null();
}

HRESULT TQClassFieldMapItemHelper::get_MappingText(String* text) {
  Variant shown;
  // A value equal to the default is shown as the empty mark. Another one, such as Main St, appears
  // as 'Main St' because of its space.
  if (!HasDefaultValue()) VariantToDisplayString(&shown, Value());
  return Return(text, Concat(Cell(field_.name, u" "), u" ", Cell(Trim(MappedField()), u""), u" ",
                             Cell(Trim(shown.Text()), u" '")));
}

HRESULT TQClassFieldMapItemHelper::put_Value(const Variant& value) {
  if (field_.type > FieldType::Date) return solve_error::kInvalidInput;
  Variant stored = Variant::Null();
  // Empty text means no value only where the field is nullable; elsewhere it goes on to the
  // conversion.
  const bool is_nothing = !value.HasValue() || (field_.nullable && value.IsText() && value.Text().empty());
  if (is_nothing && !field_.nullable) return E_INVALIDARG;
  if (!is_nothing) RETURN_IF_FAILED(VariantToDisplayString(&stored, value, ValueTypeOf(field_.type)));
  // Edit comes last, so a value that does not convert leaves the entry unchanged.
  return Return(&mappings_->Edit(field_.name).default_value, stored);
}

String TQClassFieldMapItemHelper::MappedField() const {
  const FieldMapping* entry = mappings_->Find(field_.name);
  return entry ? entry->input_field : String();
}

Variant TQClassFieldMapItemHelper::Value() const {
  const FieldMapping* entry = mappings_->Find(field_.name);
  // A null in the entry counts as a choice only for a nullable field; otherwise the field's
  // default shows through.
  const bool is_set = entry && (entry->default_value.HasValue() || (entry->default_value.IsNull() && field_.nullable));
  return is_set ? entry->default_value : field_.default_value;
}

// Numbers compare across their types, since a schema need not give a default in its field's own type.
bool TQClassFieldMapItemHelper::HasDefaultValue() const { return Value() == field_.default_value; }

}  // namespace trellion
