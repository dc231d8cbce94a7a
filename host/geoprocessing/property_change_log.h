#pragma once

#include "host/api/property_change.h"
#include "host/geoprocessing/session.h"
#include "platform/collections.h"
#include "platform/object.h"

namespace trellion {

/// Writes changed settings to the log that `--verbose` shows.
class PropertyChangeLog final : public ComObject<IPropertyChangeService> {
 public:
  HRESULT ReportChange(const PropertyChange& change) override {
    const StringView subject = change.subject == PropertyChange::Subject::Solver ? u"solver" : u"directions";
    // A list is written as the command takes it.
    const auto names = change.value.Object<IStringArray>();
    const String value = names ? Join(names->Items(), u";") : change.value.ToText();
    Session::Current().Log(Concat(change.name, u": ", subject, u" ", change.key, u" = ", value));
    return S_OK;
  }
};

}  // namespace trellion
