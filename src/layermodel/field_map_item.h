/*
 * Declares the object through which a caller sees and changes the mapping of a single field. It
 * keeps its own copy of the field's definition but shares the mappings with whoever created it, so
 * an edit here shows up there at once.
 */
#pragma once

#include "host/api/class_loader.h"
#include "src/module/unknown.h"
#include "trellion/field_mappings_helper.h"

namespace trellion {

/// A view of one entry of a field mappings value.
class TQClassFieldMapItemHelper final : public Implements<Unknown, ITQClassFieldMapItemHelperImpl> {
 public:
  static constexpr ClassIdentity kClass{u"TQClassFieldMapItemHelper", kNullGuid,
                                        u"\"vumoTrellion.TQClassFieldMapItemHelper\""};
  TQClassFieldMapItemHelper(FieldDef field, ComPtr<IGPClassFieldMappings> mappings);

  HRESULT get_Name(String* name) override { return Return(name, field_.name); }
  HRESULT get_MappingText(String* text) override;
  HRESULT get_IsDefault(bool* is_default) override {
    // Both parts must be untouched: a mapped input field alone makes the item differ from its
    // default.
    return Return(is_default, MappedField().empty() && HasDefaultValue());
  }
  HRESULT put_MappedField(StringView input_field) override {
    return Return(&mappings_->Edit(field_.name).input_field, input_field);
  }
  HRESULT get_MappedField(String* input_field) override { return Return(input_field, MappedField()); }
  HRESULT put_Value(const Variant& value) override;
  HRESULT get_Value(Variant* value) override { return Return(value, Value()); }
  // Goes through put_Value, so a default given in another type is converted to the field's.
  HRESULT ResetValue() override { return put_Value(field_.default_value); }

 private:
  String MappedField() const;
  Variant Value() const;
  bool HasDefaultValue() const;

  FieldDef field_;  ///< Its default is null when it has none.
  // Shared by the items made in one CreateFieldMappings call.
  ComPtr<IGPClassFieldMappings> mappings_;
};

}  // namespace trellion
