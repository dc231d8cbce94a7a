#pragma once

#include <atomic>

#include "platform/com.h"

namespace trellion {

/// Reference counting and identity, aggregation included. An object is born with one reference.
class ObjectRoot {
 public:
  explicit ObjectRoot(IUnknown* outer = nullptr) : controlling_(outer ? outer : &inner_) {}
  ObjectRoot(const ObjectRoot&) = delete;
  ObjectRoot& operator=(const ObjectRoot&) = delete;
  virtual ~ObjectRoot() = default;

  /// The controlling unknown, to which every face forwards: the outer object if there is one.
  IUnknown* Identity() const { return controlling_; }
  /// The unknown that never forwards; an outer object holds this one.
  IUnknown* InternalUnknown() { return &inner_; }

  virtual HRESULT InternalQueryInterface(const Guid& iid, void** object);
  std::uint32_t InternalAddRef() { return ++references_; }
  std::uint32_t InternalRelease();

 protected:
  /// Runs once, when the last reference goes and the object is still whole.
  virtual void FinalRelease() {}

 private:
  struct Inner final : IUnknown {
    explicit Inner(ObjectRoot* root) : owner(root) {}
    HRESULT QueryInterface(const Guid& iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    ObjectRoot* owner;
  };

  Inner inner_{this};
  IUnknown* controlling_;
  std::atomic<std::uint32_t> references_ = 1;
};

/// A mix-in that implements several interfaces, and leaves `IUnknown` to the final class, derives from this:
///
///     class GPValue : public Faces<IGPValue, IClone, IPersistStream> { ... };
///     class Colour final : public ComObject<GPValue, IColour> { ... };
///
/// A mix-in with a single interface simply derives from that interface.
template <class... Members>
struct Faces : Members... {
  using FaceList = Faces;

  Faces() = default;
  /// The arguments go to the first member.
  template <class... Arguments>
  requires(sizeof...(Arguments) > 0) explicit Faces(Arguments&&... arguments)
      : std::remove_pointer_t<decltype(First<Members...>())>(std::forward<Arguments>(arguments)...) {}

 private:
  template <class Head, class...>
  static Head* First();
};

namespace detail {

template <class Face>
void* FindFace(Face* face, const Guid& iid);

template <class... Members>
void* FindAmong(Faces<Members...>* faces, const Guid& iid) {
  void* found = nullptr;
  static_cast<void>(((found = FindFace<Members>(faces, iid)) || ...));
  return found;
}

template <class Face>
void* FindFace(Face* face, const Guid& iid) {
  if constexpr (requires { typename Face::FaceList; }) {
    return FindAmong(static_cast<typename Face::FaceList*>(face), iid);
  } else {
    if (iid == Face::kIid && iid != IUnknown::kIid) return face;
    if constexpr (requires { typename Face::Parent; }) return FindFace<typename Face::Parent>(face, iid);
    return nullptr;
  }
}

}  // namespace detail

/// Adds interfaces or mix-ins to `Base`, which is `ObjectRoot`, a class derived from it or another `Implements`.
/// Constructor arguments go to `Base`, so the added mix-ins are default-constructed.
template <class Base, class... Added>
class Implements : public Base, public Added... {
 public:
  using Base::Base;

  HRESULT QueryInterface(const Guid& iid, void** object) override {
    return this->Identity()->QueryInterface(iid, object);
  }
  std::uint32_t AddRef() override { return this->Identity()->AddRef(); }
  std::uint32_t Release() override { return this->Identity()->Release(); }

  HRESULT InternalQueryInterface(const Guid& iid, void** object) override {
    if (!object) return E_POINTER;
    if (!((*object = detail::FindFace<Added>(this, iid)) || ...)) return Base::InternalQueryInterface(iid, object);
    this->Identity()->AddRef();
    return S_OK;
  }
};

/// The base of the host's objects.
template <class... Added>
using ComObject = Implements<ObjectRoot, Added...>;

template <class T, class... Arguments>
ComPtr<T> MakeObject(Arguments&&... arguments) {
  return ComPtr<T>::Adopt(new T(std::forward<Arguments>(arguments)...));
}

}  // namespace trellion
