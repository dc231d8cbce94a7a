#pragma once

#include <tuple>
#include <vector>

#include "platform/variant.h"

namespace trellion {

// The foundation's collections. Each also clones (deeply), compares and streams.

/// A list that is shared by reference. Its items are read and changed in place.
template <class T>
struct IList : IUnknown {
  virtual std::vector<T>& Items() = 0;

  std::int32_t Count() { return static_cast<std::int32_t>(Items().size()); }
  /// An empty item for an index out of range.
  T At(std::int32_t index) { return index >= 0 && index < Count() ? Items()[static_cast<std::size_t>(index)] : T{}; }
  void Add(T item) { Items().push_back(std::move(item)); }
};

struct IArray : IList<ComPtr<IUnknown>> {
  static constexpr Guid kIid = "3D51C0E8-7A64-4B19-9E02-C6F81B5A47D3"_guid;
};
struct ILongArray : IList<std::int32_t> {
  static constexpr Guid kIid = "54F9FFB6-E91F-11D2-9F81-00C04F8ECE27"_guid;
};
struct IDoubleArray : IList<double> {
  static constexpr Guid kIid = "60C06CA6-E09E-11D2-9F7B-00C04F8ECE27"_guid;
};
struct IStringArray : IList<String> {
  static constexpr Guid kIid = "A81F36D2-0C5B-4E97-B4D8-71E29F0C63A5"_guid;
};
struct IVariantArray : IList<Variant> {
  static constexpr Guid kIid = "E47B9A05-52D3-48C6-A1F0-8D36C2B7E914"_guid;
};

/// Named values in the order of their first setting. Names are compared without regard to case.
struct IPropertySet : IUnknown {
  static constexpr Guid kIid = "F0BA6ABC-8E9F-11D0-B4AB-0000F8037368"_guid;

  struct Property {
    String name;
    Variant value;

    static auto Members(auto& self) { return std::tie(self.name, self.value); }
  };

  virtual const std::vector<Property>& Properties() const = 0;
  virtual bool Has(StringView name) const = 0;
  /// VT_EMPTY for a name that is not there.
  virtual Variant GetProperty(StringView name) const = 0;
  virtual void SetProperty(StringView name, Variant value) = 0;
};

namespace clsid {
inline constexpr Guid kArray = "8F2B6061-AB00-11D2-87F4-0000F8751720"_guid;
inline constexpr Guid kLongArray = "98BFB808-E91F-11D2-9F81-00C04F8ECE27"_guid;
inline constexpr Guid kDoubleArray = "60C06CA7-E09E-11D2-9F7B-00C04F8ECE27"_guid;
inline constexpr Guid kStringArray = "A81F36D3-0C5B-4E97-B4D8-71E29F0C63A5"_guid;
inline constexpr Guid kVariantArray = "E47B9A06-52D3-48C6-A1F0-8D36C2B7E914"_guid;
inline constexpr Guid kPropertySet = "588E5A11-D09B-11D1-AA7C-00C04FA33A15"_guid;
}  // namespace clsid

ComPtr<IArray> MakeArray(std::vector<ComPtr<IUnknown>> items = {});
ComPtr<ILongArray> MakeLongArray(std::vector<std::int32_t> items = {});
ComPtr<IDoubleArray> MakeDoubleArray(std::vector<double> items = {});
ComPtr<IStringArray> MakeStringArray(StringArray items = {});
ComPtr<IVariantArray> MakeVariantArray(std::vector<Variant> items = {});
ComPtr<IPropertySet> MakePropertySet();

}  // namespace trellion
