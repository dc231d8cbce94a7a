#pragma once

#include <span>

#include "platform/com.h"

namespace trellion {

inline constexpr Guid CATID_Programmable = "40FC6ED5-2438-11CF-A3DB-080036F12502"_guid;

struct CategoryInfo {
  Guid category;
  std::uint32_t locale = 0;
  String description;
};

/// Records component categories, and the classes that implement them, in the registry.
struct ICatRegister : IUnknown {
  static constexpr Guid kIid = "0002E012-0000-0000-C000-000000000046"_guid;

  virtual HRESULT RegisterCategories(std::span<const CategoryInfo> categories) = 0;
  virtual HRESULT UnRegisterCategories(std::span<const Guid> categories) = 0;
  virtual HRESULT RegisterClassImplCategories(const Guid& clsid, std::span<const Guid> categories) = 0;
  virtual HRESULT UnRegisterClassImplCategories(const Guid& clsid, std::span<const Guid> categories) = 0;
};

namespace clsid {
inline constexpr Guid kStdComponentCategoriesMgr = "0002E005-0000-0000-C000-000000000046"_guid;
}

ComPtr<ICatRegister> MakeCategoryManager();
bool ImplementsCategory(const Guid& clsid, const Guid& category);

}  // namespace trellion
