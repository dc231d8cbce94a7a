#include "platform/activation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/categories.h"
#include "platform/collections.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/registry.h"

namespace trellion {
namespace {

using registry::Root;

class HostClasses {
 public:
  ObjectMaker Find(const Guid& clsid) {
    const std::lock_guard lock(mutex_);
    const auto found = makers_.find(clsid);
    return found == makers_.end() ? ObjectMaker() : found->second;
  }

  ObjectMaker Exchange(const Guid& clsid, ObjectMaker maker) {
    const std::lock_guard lock(mutex_);
    return std::exchange(makers_[clsid], std::move(maker));
  }

 private:
  std::mutex mutex_;
  std::map<Guid, ObjectMaker> makers_ = {
      {clsid::kArray, [] { return MakeArray(); }},
      {clsid::kLongArray, [] { return MakeLongArray(); }},
      {clsid::kDoubleArray, [] { return MakeDoubleArray(); }},
      {clsid::kStringArray, [] { return MakeStringArray(); }},
      {clsid::kVariantArray, [] { return MakeVariantArray(); }},
      {clsid::kPropertySet, MakePropertySet},
      {clsid::kStdComponentCategoriesMgr, MakeCategoryManager},
  };
};

HostClasses& TheHostClasses() {
  static HostClasses classes;
  return classes;
}

std::optional<String> ClassValue(const Guid& clsid, StringView sub_key) {
  return registry::GetValue(Root::Classes, Concat(u"CLSID\\", ToString(clsid), u"\\", sub_key));
}

HRESULT CreateFromLibrary(const Guid& clsid, const Guid& iid, void** object) {
  const std::optional<String> library = ClassValue(clsid, u"InprocServer32");
  if (!library) return Failure(REGDB_E_CLASSNOTREG, Format(u"The class %s is not registered.", ToString(clsid)));

  void* entry = nullptr;
  RETURN_IF_FAILED(FindExport(*library, "DllGetClassObject", &entry));
  void* face = nullptr;
  RETURN_IF_FAILED(
      reinterpret_cast<HRESULT (*)(const Guid&, const Guid&, void**)>(entry)(clsid, IClassFactory::kIid, &face));
  return ComPtr<IClassFactory>::Adopt(static_cast<IClassFactory*>(face))->CreateInstance(nullptr, iid, object);
}

}  // namespace

HRESULT KfCreateInstance(const Guid& clsid, const Guid& iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const ObjectMaker maker = TheHostClasses().Find(clsid);
  if (!maker) return CreateFromLibrary(clsid, iid, object);
  const ComPtr<IUnknown> made = maker();
  return made ? made->QueryInterface(iid, object) : E_FAIL;
}

ObjectMaker RegisterHostClass(const Guid& clsid, ObjectMaker maker) {
  return TheHostClasses().Exchange(clsid, std::move(maker));
}

HRESULT ProgIDFromCLSID(const Guid& clsid, String* prog_id) {
  const std::optional<String> found = ClassValue(clsid, u"ProgID");
  return found ? Return(prog_id, *found) : REGDB_E_CLASSNOTREG;
}

std::vector<Guid> RegisteredClasses() {
  std::vector<Guid> classes;
  for (const String& key : registry::SubKeys(Root::Classes, u"CLSID"))
    if (const std::optional<Guid> clsid = ParseGuid(StringView(key))) classes.push_back(*clsid);
  return classes;
}

HRESULT FindExport(StringView library, const char* name, void** address) {
  // Any other path would let the working folder decide which code runs.
  if (!library.starts_with(u'/'))
    return Failure(CO_E_DLLNOTFOUND, Format(u"The library path %s is not absolute.", library));
  // A library stays loaded, so what was found is found again without asking the loader, which would look the library up
  // by its path each time: a command makes dozens of the module's objects as it starts.
  static std::mutex mutex;
  static std::map<std::pair<String, std::string>, void*, std::less<>> found;
  const std::lock_guard lock(mutex);
  auto key = std::pair(String(library), std::string(name));
  if (const auto known = found.find(key); known != found.end()) return Return(address, known->second);
  void* handle = dlopen(ToUtf8(library).c_str(), RTLD_NOW | RTLD_LOCAL);
  *address = handle ? dlsym(handle, name) : nullptr;
  if (*address) {
    found.emplace(std::move(key), *address);
    return S_OK;
  }
  const char* reason = dlerror();
  return Failure(CO_E_DLLNOTFOUND, Format(u"Cannot load %s: %s", library, FromUtf8(reason ? reason : name)));
}

HRESULT CallServerEntry(StringView library, const char* name) {
  void* entry = nullptr;
  RETURN_IF_FAILED(FindExport(library, name, &entry));
  return reinterpret_cast<HRESULT (*)()>(entry)();
}

String GetModuleFileName(const void* address) {
  Dl_info info{};
  return dladdr(address, &info) && info.dli_fname ? AbsolutePath(FromUtf8(info.dli_fname)) : String();
}

}  // namespace trellion
