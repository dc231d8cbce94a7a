#pragma once

#include "host/api/property_change.h"
#include "host/geoprocessing/session.h"
#include "platform/object.h"

namespace trellion {

/// Writes changed settings to the log that `--verbose` shows.
class PropertyChangeLog final : public ComObject<IPropertyChangeService> {
 public:
  HRESULT ReportChange(const PropertyChange& change) override {
    const StringView subject = change.subject == PropertyChange::Subject::Solver ? u"solver" : u"directions";
    Session::Current().Log(Concat(change.name, u": ", subject, u" ", change.key, u" = ", change.value.ToText()));
    return S_OK;
  }
};

}  // namespace trellion
