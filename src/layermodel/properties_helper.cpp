/*
 * Passes property changes to a change service under the id and names of a context that has to be
 * set first.
 */
#include "src/layermodel/properties_helper.h"

#include "platform/activation.h"

namespace trellion {

HRESULT PropertiesHelper::SetServiceContext(std::int32_t id, StringView name, StringView name2, IUnknown* object) {
  RETURN_IF_FAILED(Initialize(object));
  // Keeps the subject and replaces the rest of the report, which later serves as the template for
  // each change.
  report_ = {report_.subject, id, String(name), String(name2)};
  change_service_ = Create<IPropertyChangeService>(clsid::kPropertyChangeService);
  return change_service_ ? S_OK : E_UNEXPECTED;
}

HRESULT PropertiesHelper::ReportChange(StringView key, const Variant& value) {
  // Without a service the change is dropped, and that counts as success.
  if (!change_service_) return S_OK;
  PropertyChange change = report_;
  change.key = key;
  change.value = value;
  return change_service_->ReportChange(change);
}

HRESULT PropertiesHelper::BindAlike(ITQSolverPropertiesHelperImpl& other, IUnknown* object) const {
  // The other helper gets this one's id and names, or just the object when this one has no
  // service.
  if (!change_service_) return other.Initialize(object);
  other.SetServiceContext(report_.id, report_.name, report_.name2, object);
  return S_OK;
}

}  // namespace trellion
