/*
 * Declares the helper that answers questions about an analysis's classes and holds the field
 * mappings of one of them. The class queries take the analysis or a definition with each call and
 * keep nothing. CreateFieldMappings fills the state that get_FieldNames and GetItem read, and a
 * further successful call replaces it.
 */
#pragma once

#include "src/containers/chained_hash_map.h"
#include "src/module/unknown.h"
#include "trellion/class_ids.h"
#include "trellion/field_mappings_helper.h"

namespace trellion {

class TQClassFieldMappingsHelper final : public Implements<Unknown, ITQClassFieldMappingsHelperImpl> {
 public:
  static constexpr ClassIdentity kClass{u"TQClassFieldMappingsHelper", clsid::kTQClassFieldMappingsHelper,
                                        u"\"vumoTrellion.TQClassFieldMappingsHelper\""};
  explicit TQClassFieldMappingsHelper(IUnknown* outer = nullptr) : Implements(outer, kClass) {}

  HRESULT GetClassNames(IUnknown* analysis, StringView usage, StringView location, GeometryType geometry,
                        ComPtr<IStringArray>* names) override;
  HRESULT GetClassByName(IUnknown* analysis, StringView name, ComPtr<IAnalysisClassDefinition>* definition) override;
  HRESULT GetClassInfo(IAnalysisClassDefinition* definition, bool* takes_input, bool* is_output, bool* has_locations,
                       GeometryType* geometry) override;

  HRESULT CreateFieldMappings(IUnknown* analysis, StringView class_name, bool include_location_fields,
                              const FieldDefs& input_fields) override;
  HRESULT get_Initialized(bool* initialized) override { return Return(initialized, initialized_); }
  HRESULT get_FieldNames(ComPtr<IStringArray>* names) override { return Return(names, MakeStringArray(field_names_)); }
  HRESULT GetItem(StringView field_name, ComPtr<ITQClassFieldMapItemHelperImpl>* item) override;

 private:
  // Set by the first successful CreateFieldMappings; a later call that fails does not clear it, as
  // the earlier items may still stand.
  bool initialized_ = false;
  // Kept apart from the map so that the list has a fixed order; both are filled in the same loop
  // and hold the same names.
  StringArray field_names_;  ///< In the order of the class's fields.
  ChainedHashMap<String, ComPtr<ITQClassFieldMapItemHelperImpl>> items_;
};

}  // namespace trellion
