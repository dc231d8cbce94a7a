#pragma once

#include "host/api/analysis_classes.h"
#include "platform/collections.h"
#include "platform/com.h"

namespace trellion {

/// Asks for classes of every shape, and for tables. `GeometryType::None` asks for tables alone.
inline constexpr GeometryType kAnyGeometry{7};

/// Where one field of an analysis class gets its values. It stays usable after its helper has made new mappings.
struct ITQClassFieldMapItemHelperImpl : IUnknown {
  static constexpr Guid kIid = "C6B50935-7778-488C-9B71-88B2BA4FB54F"_guid;

  virtual HRESULT get_Name(String* name) = 0;
  /// The field, the input field and the value, as an entry of a "field_mappings" parameter: "Name Address #".
  virtual HRESULT get_MappingText(String* text) = 0;
  /// Whether nothing is mapped and the value is the field's default.
  virtual HRESULT get_IsDefault(bool* is_default) = 0;
  virtual HRESULT put_MappedField(StringView input_field) = 0;
  virtual HRESULT get_MappedField(String* input_field) = 0;
  /// What a row gets when the input has nothing for the field. It is converted to the field's type.
  virtual HRESULT put_Value(const Variant& value) = 0;
  virtual HRESULT get_Value(Variant* value) = 0;
  virtual HRESULT ResetValue() = 0;
};

/// Lists the classes of an analysis, which is an `IAnalysisContext`, and maps the fields of an input to one of them.
struct ITQClassFieldMappingsHelperImpl : IUnknown {
  static constexpr Guid kIid = "DB1CC986-AAC9-4ECE-BB87-4F9C60AFD16B"_guid;

  /// `usage` is "ANY", "INPUT" or "OUTPUT", and `location` "ANY", "LOCATION" or "NOT_LOCATION". Tables come last.
  virtual HRESULT GetClassNames(IUnknown* analysis, StringView usage, StringView location, GeometryType geometry,
                                ComPtr<IStringArray>* names) = 0;
  /// Also stands for the class object {CECCA884-AB48-41AE-900C-2F4E16CA130C}.
  virtual HRESULT GetClassByName(IUnknown* analysis, StringView name, ComPtr<IAnalysisClassDefinition>* definition) = 0;
  /// Any of the out-arguments may be null.
  virtual HRESULT GetClassInfo(IAnalysisClassDefinition* definition, bool* takes_input, bool* is_output,
                               bool* has_locations, GeometryType* geometry) = 0;

  /// Makes an item for each field that can be loaded, mapped to the input field of the same name if that fits. After a
  /// failure the earlier items remain.
  virtual HRESULT CreateFieldMappings(IUnknown* analysis, StringView class_name, bool include_location_fields,
                                      const FieldDefs& input_fields) = 0;
  virtual HRESULT get_Initialized(bool* initialized) = 0;
  virtual HRESULT get_FieldNames(ComPtr<IStringArray>* names) = 0;
  /// S_FALSE when there is none; the name is matched with regard to case.
  virtual HRESULT GetItem(StringView field_name, ComPtr<ITQClassFieldMapItemHelperImpl>* item) = 0;
};

}  // namespace trellion
