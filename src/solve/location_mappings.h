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

/// Moves the entries of the location fields out of the loader's way, and back.
std::vector<FieldMapping> TakeLocationFieldMappings(IGPClassFieldMappings& mappings);
void RestoreLocationFieldMappings(const std::vector<FieldMapping>& taken, IGPClassFieldMappings& mappings);

}  // namespace trellion
