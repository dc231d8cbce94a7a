#pragma once

#include "platform/object.h"

namespace trellion {

/// The base of every COM class of the module: it counts in the module's object count and offers `IClassID`, and
/// `ISupportErrorInfo` if it names an error source. A class that the class table lists looks like this:
///
///     class Thing final : public Implements<Unknown, IThing> {
///      public:
///       static constexpr ClassIdentity kClass{u"Thing", clsid::kThing};
///       explicit Thing(IUnknown* outer = nullptr) : Implements(outer, kClass) {}
class Unknown : public ObjectRoot {
 public:
  struct ClassIdentity {
    const char16_t* name;
    Guid clsid;
    const char16_t* error_source = nullptr;
  };

  /// `identity` must outlive the object.
  explicit Unknown(IUnknown* outer = nullptr, const ClassIdentity& identity = kNoIdentity);
  ~Unknown() override;

  HRESULT InternalQueryInterface(const Guid& iid, void** object) override;

  const char16_t* GetClassName() const { return identity_.name; }
  /// The null identifier for a class that has none of its own.
  HRESULT GetCLSID(Guid* clsid) const { return Return(clsid, identity_.clsid); }
  const char16_t* GetErrorSource() const { return identity_.error_source; }
  const char16_t* GetSecondErrorString() const { return identity_.error_source ? u"\"\"" : nullptr; }

 private:
  static constexpr ClassIdentity kNoIdentity{u"Unknown", kNullGuid, nullptr};

  const ClassIdentity& identity_;
};

/// Live objects plus server locks. The module can be unloaded only at zero.
std::atomic<std::int32_t>& ModuleObjectCount();

}  // namespace trellion
