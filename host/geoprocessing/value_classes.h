#pragma once

namespace trellion {

// Each makes one family of values, or of data types, creatable by class identifier.
void RegisterScalarValues();
void RegisterListValues();
void RegisterDataValues();
void RegisterDataTypes();

}  // namespace trellion
