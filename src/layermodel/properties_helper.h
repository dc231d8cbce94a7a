#pragma once

#include "host/api/property_change.h"
#include "src/module/unknown.h"
#include "trellion/property_helpers.h"

namespace trellion {

/// What the helpers for solver and directions properties share: being bound, and reporting changes.
class PropertiesHelper : public Implements<Unknown, ITQSolverPropertiesHelperImpl> {
 public:
  /// E_UNEXPECTED in a host without a change service; the helper is then bound all the same, and reports nothing.
  HRESULT SetServiceContext(std::int32_t id, StringView name, StringView name2, IUnknown* object) override;
  HRESULT get_Initialized(bool* initialized) override { return Return(initialized, IsBound()); }

 protected:
  PropertiesHelper(IUnknown* outer, const ClassIdentity& identity, PropertyChange::Subject subject)
      : Implements(outer, identity), report_{subject} {}

  virtual bool IsBound() const = 0;

  HRESULT ReportChange(StringView key, const Variant& value);
  /// Binds another helper so that it reports as this one does.
  HRESULT BindAlike(ITQSolverPropertiesHelperImpl& other, IUnknown* object) const;

 private:
  PropertyChange report_;
  ComPtr<IPropertyChangeService> change_service_;
};

}  // namespace trellion
