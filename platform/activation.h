#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/object.h"

namespace trellion {

/// Makes an object of a class that the host registered, or that the registry places in a library.
HRESULT KfCreateInstance(const Guid& clsid, const Guid& iid, void** object);

template <class Interface>
HRESULT Create(const Guid& clsid, ComPtr<Interface>* object) {
  void* face = nullptr;
  const HRESULT result = KfCreateInstance(clsid, Interface::kIid, &face);
  *object = ComPtr<Interface>::Adopt(static_cast<Interface*>(face));
  return result;
}

/// Null when the object cannot be made.
template <class Interface>
ComPtr<Interface> Create(const Guid& clsid) {
  ComPtr<Interface> object;
  Create(clsid, &object);
  return object;
}

using ObjectMaker = std::function<ComPtr<IUnknown>()>;

/// Registers a class of the running program. Returns the maker that it replaces; an empty maker unregisters.
ObjectMaker RegisterHostClass(const Guid& clsid, ObjectMaker maker);

template <class T>
void RegisterHostClass(const Guid& clsid) {
  RegisterHostClass(clsid, [] { return ComPtr<IUnknown>(MakeObject<T>()); });
}

HRESULT ProgIDFromCLSID(const Guid& clsid, String* prog_id);

/// The classes that the registry lists.
std::vector<Guid> RegisteredClasses();

/// Loads the library at an absolute path, for the life of the process, and finds one of its exports.
HRESULT FindExport(StringView library, const char* name, void** address);

/// Calls an export that takes nothing and returns an HRESULT.
HRESULT CallServerEntry(StringView library, const char* name);

/// The absolute path of the library or program that holds `address`.
String GetModuleFileName(const void* address);

}  // namespace trellion
