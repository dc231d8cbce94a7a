#include "src/framework/solver_properties.h"
#include "src/framework/variant_text.h"

namespace trellion {
namespace {

using Snapshot = SolverProperty::Snapshot;

/// In the user's locale; empty for no value.
String DisplayText(Variant value) { return SUCCEEDED(VariantToDisplayString(&value, value)) ? value.Text() : String(); }

/// Lists, dates, travel modes and nulls become texts.
Variant Flatten(const Variant& value) {
  if (const auto names = value.Object<IStringArray>()) {
    std::erase(names->Items(), String());
    return Join(names->Items(), u";");
  }
  if (const auto numbers = value.Object<IDoubleArray>()) {
    StringArray texts;
    for (const double number : numbers->Items()) texts.push_back(DisplayText(number));
    return Join(texts, u" ");
  }
  if (const auto mode = value.Object<ITravelMode>()) return mode->ToText();
  if (value.Type() == VT_DATE) return DisplayText(value);
  return value.IsNull() ? String() : value;
}

void Record(const SolverProperty& property, const Variant& value, IPropertySet& properties) {
  if (const auto levels = value.Object<ILongArray>()) {
    for (std::int32_t level = 1; level <= levels->Count(); ++level)
      properties.SetProperty(Concat(property.key, ToString(level)), levels->At(level - 1));
  } else {
    properties.SetProperty(property.key, property.snapshot == Snapshot::AsRead ? value : Flatten(value));
  }
}

bool IsRecorded(const SolverProperty& property, INetworkSolver& solver) {
  if (property.snapshot == Snapshot::ClosestFacilityOnly) return SettingsOf<ClosestFacilitySettings>(solver) != nullptr;
  return property.snapshot != Snapshot::Never && property.applies_to(solver);
}

}  // namespace

SolverSnapshot TakeSolverSnapshot(INetworkSolver& solver) {
  SolverSnapshot snapshot{MakePropertySet(), MakePropertySet()};
  for (const SolverProperty& property : SolverProperties()) {
    if (!IsRecorded(property, solver)) continue;
    const bool is_generic = property.group == SolverProperty::Group::Common;
    Record(property, property.access.read({solver}), is_generic ? *snapshot.generic : *snapshot.own);
  }
  return snapshot;
}

}  // namespace trellion
