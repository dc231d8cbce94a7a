#pragma once

#include <span>

#include "src/module/object_map.h"

namespace trellion {

inline constexpr Guid RegistrationTypeLibID = "1F342F65-7BC7-4A09-B759-5AED5690B4D2"_guid;

/// Writes the registry entries of every row, in order, up to the first failure.
HRESULT RegisterObjectMap(std::span<const ObjectMapEntry> entries, StringView module_path);
HRESULT UnregisterObjectMap(std::span<const ObjectMapEntry> entries);

/// Redirects a path under the vendor's key to the key of the current installation. Other paths stay as they are.
String MapRegistryPath(StringView path);

}  // namespace trellion
