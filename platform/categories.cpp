#include "platform/categories.h"

#include "platform/format.h"
#include "platform/object.h"
#include "platform/registry.h"

namespace trellion {
namespace {

constexpr auto kClasses = registry::Root::Classes;

String CategoryKey(const Guid& category) { return u"Component Categories\\" + ToString(category); }

String ImplementationKey(const Guid& clsid, const Guid& category) {
  return Concat(u"CLSID\\", ToString(clsid), u"\\Implemented Categories\\", ToString(category));
}

class CategoryManager final : public ComObject<ICatRegister> {
 public:
  HRESULT RegisterCategories(std::span<const CategoryInfo> categories) override {
    for (const CategoryInfo& info : categories)
      registry::SetValue(kClasses, CategoryKey(info.category), Format(u"%lX", info.locale), info.description);
    return S_OK;
  }

  HRESULT UnRegisterCategories(std::span<const Guid> categories) override {
    for (const Guid& category : categories) registry::DeleteKey(kClasses, CategoryKey(category));
    return S_OK;
  }

  HRESULT RegisterClassImplCategories(const Guid& clsid, std::span<const Guid> categories) override {
    for (const Guid& category : categories) registry::CreateKey(kClasses, ImplementationKey(clsid, category));
    return S_OK;
  }

  HRESULT UnRegisterClassImplCategories(const Guid& clsid, std::span<const Guid> categories) override {
    for (const Guid& category : categories) registry::DeleteKey(kClasses, ImplementationKey(clsid, category));
    return S_OK;
  }
};

}  // namespace

ComPtr<ICatRegister> MakeCategoryManager() { return MakeObject<CategoryManager>(); }

bool ImplementsCategory(const Guid& clsid, const Guid& category) {
  return registry::KeyExists(kClasses, ImplementationKey(clsid, category));
}

}  // namespace trellion
