#include "platform/collections.h"

#include <algorithm>

#include "platform/clone.h"
#include "platform/object.h"
#include "platform/stream.h"

namespace trellion {
namespace {

using Property = IPropertySet::Property;

template <class T>
constexpr bool kMayHoldObject = std::same_as<T, Variant> || std::same_as<T, ComPtr<IUnknown>>;

template <class T>
HRESULT Unshare(T& item) {
  if constexpr (std::same_as<T, Property>) return Unshare(item.value);
  if constexpr (kMayHoldObject<T>) return DeepCopy(T(item), &item);
  return S_OK;
}

template <class T>
bool SameItem(const T& a, const T& b) {
  if constexpr (std::same_as<T, Property>) {
    return EqualsIgnoringCase(a.name, b.name) && DeepEquals(a.value, b.value);
  } else if constexpr (kMayHoldObject<T>) {
    return DeepEquals(a, b);
  } else {
    return a == b;
  }
}

/// Cloning, comparing and streaming for the collection `Self`, which holds items of type `T`.
template <class Self, class Interface, class T, const Guid& kClsid>
class Collection : public ComObject<Interface, IClone, IPersistStream> {
 public:
  explicit Collection(std::vector<T> items = {}) : items_(std::move(items)) {}

  HRESULT Clone(ComPtr<IClone>* clone) override {
    const ComPtr<IClone> copy = MakeObject<Self>();
    RETURN_IF_FAILED(copy->Assign(this));
    return Return(clone, copy);
  }

  HRESULT Assign(IClone* source) override {
    const auto* other = dynamic_cast<const Collection*>(source);
    if (!other) return E_INVALIDARG;
    std::vector<T> items = other->items_;
    for (T& item : items) RETURN_IF_FAILED(Unshare(item));
    return Return(&items_, std::move(items));
  }

  HRESULT IsEqual(IClone* object, bool* equal) override {
    const auto* other = dynamic_cast<const Collection*>(object);
    return Return(equal, other && std::equal(items_.begin(), items_.end(), other->items_.begin(), other->items_.end(),
                                             SameItem<T>));
  }

  HRESULT GetClassID(Guid* clsid) override { return Return(clsid, kClsid); }
  HRESULT Save(IStream* stream, bool) override { return stream ? WriteValues(*stream, kVersion, items_) : E_POINTER; }

  HRESULT Load(IStream* stream) override {
    if (!stream) return E_POINTER;
    std::int16_t version = 0;
    RETURN_IF_FAILED(KfStreamRead(*stream, &version));
    return version == kVersion ? KfStreamRead(*stream, &items_) : STG_E_READFAULT;
  }

 protected:
  std::vector<T> items_;

 private:
  static constexpr std::int16_t kVersion = 1;
};

template <class Interface, class T, const Guid& kClsid>
class List final : public Collection<List<Interface, T, kClsid>, Interface, T, kClsid> {
 public:
  using Collection<List, Interface, T, kClsid>::Collection;
  std::vector<T>& Items() override { return this->items_; }
};

class PropertySet final : public Collection<PropertySet, IPropertySet, Property, clsid::kPropertySet> {
 public:
  const std::vector<Property>& Properties() const override { return items_; }
  bool Has(StringView name) const override { return IndexOf(name) < items_.size(); }
  Variant GetProperty(StringView name) const override { return Has(name) ? items_[IndexOf(name)].value : Variant(); }

  void SetProperty(StringView name, Variant value) override {
    if (!Has(name)) items_.push_back({String(name), {}});
    items_[IndexOf(name)].value = std::move(value);
  }

 private:
  std::size_t IndexOf(StringView name) const {
    std::size_t index = 0;
    while (index < items_.size() && !EqualsIgnoringCase(items_[index].name, name)) ++index;
    return index;
  }
};

}  // namespace

ComPtr<IArray> MakeArray(std::vector<ComPtr<IUnknown>> items) {
  return MakeObject<List<IArray, ComPtr<IUnknown>, clsid::kArray>>(std::move(items));
}
ComPtr<ILongArray> MakeLongArray(std::vector<std::int32_t> items) {
  return MakeObject<List<ILongArray, std::int32_t, clsid::kLongArray>>(std::move(items));
}
ComPtr<IDoubleArray> MakeDoubleArray(std::vector<double> items) {
  return MakeObject<List<IDoubleArray, double, clsid::kDoubleArray>>(std::move(items));
}
ComPtr<IStringArray> MakeStringArray(StringArray items) {
  return MakeObject<List<IStringArray, String, clsid::kStringArray>>(std::move(items));
}
ComPtr<IVariantArray> MakeVariantArray(std::vector<Variant> items) {
  return MakeObject<List<IVariantArray, Variant, clsid::kVariantArray>>(std::move(items));
}
ComPtr<IPropertySet> MakePropertySet() { return MakeObject<PropertySet>(); }

}  // namespace trellion
