#pragma once

#include <vector>

#include "host/api/class_loader.h"

// The field mappings of AddLocations, and the five location fields among them.
namespace trellion {

/// Maps the fields of `target` to the input fields of the same names. Entries that are there already stay as they are,
/// and location fields are left out: only a user who names them gets them.
void SetDefaultFieldMappings(const ClassDefinition& target, const FieldDefs& input, IGPClassFieldMappings& mappings);

struct LocationMappingCheck {
  bool uses_location_fields = false;
  GPMessage problem = {};  ///< Empty when the entries go together.
};

LocationMappingCheck CheckLocationFieldMappings(const IGPClassFieldMappings& mappings, StringView class_name);

/// E_FAIL when a location field has an entry without an input field.
HRESULT CreateLocationFieldsAgent(const IGPClassFieldMappings& mappings, LocationFieldNames* names);

/// The entries that the loader copies. The mappings themselves are left as they are.
std::vector<FieldMapping> WithoutLocationFields(const IGPClassFieldMappings& mappings);

}  // namespace trellion
