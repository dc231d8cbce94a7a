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
    Session::Current().Log(Concat(change.name, u": ", subject, u" ", change.key, u" = ", TextOf(change.value)));
    return S_OK;
  }

 private:
  /// A list is written as the command takes it: "Oneway;Turns".
  static String TextOf(const Variant& value) {
    if (const auto names = value.Object<IStringArray>()) return Join(names->Items(), u";");
    const auto numbers = value.Object<IDoubleArray>();
    if (!numbers) return value.ToText();
    StringArray items;
    for (const double number : numbers->Items()) items.push_back(ToString(number));
    return Join(items, u";");
  }
};

}  // namespace trellion
