#pragma once

#include <optional>

#include "platform/com.h"

/// The registry: a tree of keys that hold text values, kept in registry.json in the settings folder. Paths are
/// separated by "\", names are compared without regard to case, and a key's default value has the empty name.
namespace trellion::registry {

enum class Root { Classes, CurrentUser, LocalMachine };

/// Numbers in the file are read as their text.
std::optional<String> GetValue(Root root, StringView key, StringView name = {});
bool KeyExists(Root root, StringView key);
StringArray SubKeys(Root root, StringView key);

/// Both create the keys above as needed. Changes last beyond the process only after `Flush`.
void CreateKey(Root root, StringView key);
void SetValue(Root root, StringView key, StringView name, StringView value);
/// False when there is no such key or it has sub-keys.
bool DeleteKey(Root root, StringView key);

HRESULT Flush();
/// Reads the file again, dropping unflushed changes. Fails when there is a file that cannot be understood.
HRESULT Reload();

/// From now on class registrations start empty and are neither read from the file nor written to it.
void KeepClassesInMemory();

}  // namespace trellion::registry
