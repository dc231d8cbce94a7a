#include "src/module/registration.h"

#include "platform/activation.h"
#include "platform/categories.h"
#include "platform/format.h"
#include "platform/installation.h"
#include "platform/registry.h"

namespace trellion {
namespace {

constexpr auto kClasses = registry::Root::Classes;
constexpr StringView kThreadingModels[] = {u"Apartment", u"Free", u"Both"};
constexpr std::size_t kLongestDescription = 127;
constexpr std::size_t kLongestPath = 255;
constexpr std::uint32_t kDescriptionLocale = 1033;

StringView VendorKey(StringView path) { return path.starts_with(u'\\') ? u"\\SOFTWARE\\VUMO" : u"SOFTWARE\\VUMO"; }

bool IsVendorPath(StringView path) { return StartsWithIgnoringCase(path, VendorKey(path)); }

String ClassKey(const Guid& clsid) { return Concat(u"CLSID\\", ToString(clsid)); }

/// A path outside the vendor's key is passed on as it is, uncopied: every command registers the classes as it starts,
/// a dozen keys each, none of them there.
void SetValue(StringView key, StringView value, StringView name = {}) {
  if (IsVendorPath(key)) return registry::SetValue(kClasses, MapRegistryPath(key), name, value);
  registry::SetValue(kClasses, key, name, value);
}

bool DeleteKeyTree(const String& key) {
  const String mapped = MapRegistryPath(key);
  for (const String& sub_key : registry::SubKeys(kClasses, mapped))
    if (!DeleteKeyTree(Concat(key, u"\\", sub_key))) return false;
  return registry::DeleteKey(kClasses, mapped);
}

/// The manager of categories, made once for all the classes of a map: making it looks its class up and makes an object.
class CategoryManager {
 public:
  template <class Method, class... Arguments>
  HRESULT Call(Method method, const Arguments&... arguments) {
    if (!manager_) RETURN_IF_FAILED(Create(clsid::kStdComponentCategoriesMgr, &manager_));
    return (manager_.Get()->*method)(arguments...);
  }

  HRESULT RegisterImplemented(const Guid& clsid, const Guid& category) {
    return Call(&ICatRegister::RegisterClassImplCategories, clsid, std::span(&category, 1));
  }

  HRESULT UnregisterImplemented(const Guid& clsid, const Guid& category) {
    return Call(&ICatRegister::UnRegisterClassImplCategories, clsid, std::span(&category, 1));
  }

 private:
  ComPtr<ICatRegister> manager_;
};

bool UnregisterClass(StringView name, const Guid& clsid) {
  String registered;
  if (FAILED(ProgIDFromCLSID(clsid, &registered)) || registered.find(u'.') == String::npos) return true;
  const String prog_id = Concat(StringView(registered).substr(0, registered.find(u'.')), u".", name);
  return DeleteKeyTree(ClassKey(clsid)) && DeleteKeyTree(prog_id) && DeleteKeyTree(prog_id + u".1");
}

bool RegisterClass(const ObjectMapEntry& entry, StringView module_path, CategoryManager& categories) {
  UnregisterClass(entry.name, entry.clsid);

  const String class_key = ClassKey(entry.clsid);
  const String server_key = class_key + u"\\InprocServer32";
  const String prog_id = Concat(u"vumoTrellion.", entry.name);
  const String versioned = prog_id + u".1";
  SetValue(class_key, prog_id);
  SetValue(server_key, module_path);
  SetValue(server_key, kThreadingModels[static_cast<int>(entry.threading_model)], u"ThreadingModel");
  for (const String& key : {prog_id, versioned}) {
    SetValue(key, prog_id);
    SetValue(key + u"\\CLSID", ToString(entry.clsid));
  }
  SetValue(prog_id + u"\\CurVer", versioned);
  SetValue(class_key + u"\\VersionIndependentProgID", prog_id);
  SetValue(class_key + u"\\ProgID", versioned);
  SetValue(class_key + u"\\TypeLib", ToString(RegistrationTypeLibID));
  return SUCCEEDED(categories.RegisterImplemented(entry.clsid, CATID_Programmable));
}

void RegisterExtendedErrors(const Guid& clsid, const Guid& service) {
  String name;
  if (FAILED(ProgIDFromCLSID(service, &name))) name = u"Error Lookup Service";
  SetValue(Format(u"%s\\ExtendedErrors\\%s", ClassKey(clsid), ToString(service)), name);
}

HRESULT Register(const ObjectMapEntry& entry, StringView module_path, CategoryManager& categories) {
  if (entry.defines_category) {
    const CategoryInfo info{*entry.categories[0], kDescriptionLocale,
                            String(entry.name).substr(0, kLongestDescription)};
    return categories.Call(&ICatRegister::RegisterCategories, std::span(&info, 1));
  }
  if (!RegisterClass(entry, module_path, categories)) return SELFREG_E_CLASS;
  for (const Guid* category : entry.categories)
    if (category && FAILED(categories.RegisterImplemented(entry.clsid, *category))) return E_FAIL;
  if (entry.extended_error_service) RegisterExtendedErrors(entry.clsid, *entry.extended_error_service);
  return S_OK;
}

HRESULT Unregister(const ObjectMapEntry& entry, CategoryManager& categories) {
  if (entry.defines_category)
    return categories.Call(&ICatRegister::UnRegisterCategories, std::span(entry.categories[0], 1));
  for (const Guid* category : entry.categories)
    if (category && FAILED(categories.UnregisterImplemented(entry.clsid, *category))) return E_FAIL;
  return UnregisterClass(entry.name, entry.clsid) ? S_OK : SELFREG_E_CLASS;
}

/// What was done before a failure is kept.
template <class Action>
HRESULT ForEachEntry(std::span<const ObjectMapEntry> entries, Action action) {
  HRESULT result = S_OK;
  for (const ObjectMapEntry& entry : entries)
    if (FAILED(result = action(entry))) break;
  if (const HRESULT saved = registry::Flush(); FAILED(saved) && SUCCEEDED(result))
    return Failure(SELFREG_E_CLASS, DescribeFailure(saved));
  return result;
}

}  // namespace

HRESULT RegisterObjectMap(std::span<const ObjectMapEntry> entries, StringView module_path) {
  CategoryManager categories;
  return ForEachEntry(entries, [&](const ObjectMapEntry& entry) { return Register(entry, module_path, categories); });
}

HRESULT UnregisterObjectMap(std::span<const ObjectMapEntry> entries) {
  CategoryManager categories;
  return ForEachEntry(entries, [&](const ObjectMapEntry& entry) { return Unregister(entry, categories); });
}

String MapRegistryPath(StringView path) {
  const StringView vendor = VendorKey(path);
  if (!IsVendorPath(path)) return String(path);

  const Installation installation = GetCurrentInstallation();
  const String key = Concat(path.substr(0, vendor.size()), u"\\", installation.product,
                            installation.uses_versioned_keys ? StringView() : installation.version);
  if (StartsWithIgnoringCase(path, key)) return String(path);
  return Concat(key, path.substr(vendor.size())).substr(0, kLongestPath);
}

}  // namespace trellion
