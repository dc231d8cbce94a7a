#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/guid.h"
#include "platform/result.h"
#include "platform/text.h"

namespace trellion {

struct IUnknown {
  static constexpr Guid kIid = "00000000-0000-0000-C000-000000000046"_guid;

  virtual HRESULT QueryInterface(const Guid& iid, void** object) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

/// Base of an interface that extends another, so that an object answers for both.
template <class Interface>
struct Extends : Interface {
  using Parent = Interface;
};

/// Holds one reference. A raw pointer that is put into it is shared, never taken over.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* object) : object_(object) {
    if (object_) object_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
  ComPtr(ComPtr&& other) noexcept : object_(other.Detach()) {}
  template <class U>
  requires std::convertible_to<U*, T*> ComPtr(const ComPtr<U>& other) : ComPtr(other.Get()) {}
  /// An object with several faces has several `IUnknown` bases; its identity stands for them.
  template <class U>
  requires(std::same_as<T, IUnknown> && !std::convertible_to<U*, T*>) ComPtr(const ComPtr<U>& other)
      : ComPtr(other ? other->Identity() : nullptr) {}
  ~ComPtr() { Reset(); }

  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }

  /// Takes over a reference that the caller owns.
  static ComPtr Adopt(T* object) {
    ComPtr pointer;
    pointer.object_ = object;
    return pointer;
  }
  T* Detach() { return std::exchange(object_, nullptr); }
  void Reset() {
    if (T* object = Detach()) object->Release();
  }

  T* Get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.object_ == b.object_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return !a; }

 private:
  T* object_ = nullptr;
};

/// The object's `Interface` face; null when it has none or is itself null.
template <class Interface, class T>
ComPtr<Interface> As(T* object) {
  void* face = nullptr;
  if (!object || FAILED(const_cast<std::remove_const_t<T>*>(object)->QueryInterface(Interface::kIid, &face))) return {};
  return ComPtr<Interface>::Adopt(static_cast<Interface*>(face));
}

template <class Interface, class T>
ComPtr<Interface> As(const ComPtr<T>& object) {
  return As<Interface>(object.Get());
}

/// `As` for callers that pass the failure on.
template <class Interface, class Pointer>
HRESULT Query(const Pointer& object, ComPtr<Interface>* face) {
  *face = As<Interface>(object);
  return *face ? S_OK : E_NOINTERFACE;
}

/// Whether two faces belong to one object.
template <class A, class B>
bool SameObject(const A& a, const B& b) {
  return As<IUnknown>(a) == As<IUnknown>(b);
}

/// The whole body of a getter: stores `value`, or answers E_POINTER.
template <class T, class Value>
HRESULT Return(T* out, Value&& value) {
  if (!out) return E_POINTER;
  *out = std::forward<Value>(value);
  return S_OK;
}

struct IClassFactory : IUnknown {
  static constexpr Guid kIid = "00000001-0000-0000-C000-000000000046"_guid;

  virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
  virtual HRESULT LockServer(bool lock) = 0;
};

struct ISupportErrorInfo : IUnknown {
  static constexpr Guid kIid = "DF0B3D60-548F-101B-8E65-08002B2BD119"_guid;

  virtual HRESULT InterfaceSupportsErrorInfo(const Guid& iid) = 0;
};

struct IClassID : IUnknown {
  static constexpr Guid kIid = "9F9650F1-5F49-4041-BA0F-D10BAFF1D7BC"_guid;

  virtual HRESULT get_CLSID(Guid* clsid) = 0;
  virtual HRESULT get_ProgID(String* prog_id) = 0;
};

}  // namespace trellion
