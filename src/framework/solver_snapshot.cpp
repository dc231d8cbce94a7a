/*
 * Turns a solver's settings into named values in a property set. The three public functions each
 * choose a group and walk the shared property table, so what is stored follows the table's order.
 * A property is first matched to the solver, then read, then recorded. Unless the table asks for a
 * value as read, lists, dates, travel modes and nulls turn into text on the way.
 */
#include "src/framework/solver_properties.h"
#include "src/framework/variant_text.h"

namespace trellion {
namespace {

using Group = SolverProperty::Group;
using Snapshot = SolverProperty::Snapshot;

/// In the user's locale; empty for no value.
String DisplayText(Variant value) { return SUCCEEDED(VariantToDisplayString(&value, value)) ? value.Text() : String(); }

/// Leaves out the empty ones.
String JoinStringCollection(StringArray names, StringView separator) {
  std::erase(names, String());
  return Join(names, separator);
}

/// Lists, dates, travel modes and nulls become texts.
Variant Flatten(const Variant& value) {
  // Empty names vanish before joining, so the names A, empty and B give "A;B".
  if (const auto names = value.Object<IStringArray>()) return JoinStringCollection(names->Items(), u";");
  if (const auto numbers = value.Object<IDoubleArray>()) {
    StringArray texts;
    for (const double number : numbers->Items()) texts.push_back(DisplayText(number));
    return Join(texts, u" ");
  }
  if (const auto mode = value.Object<ITravelMode>()) return mode->ToText();
  if (value.Type() == VT_DATE) return DisplayText(value);
  return value.IsNull() ? String() : value;
}

// A list of levels is spread over numbered keys that start at 1: levels 3 and 7 under key K become
// K1 = 3 and K2 = 7, and an empty list adds nothing. This test comes before the snapshot mode is
// looked at.
void Record(const SolverProperty& property, const Variant& value, IPropertySet& properties) {
  if (const auto levels = value.Object<ILongArray>()) {
    for (std::int32_t level = 1; level <= levels->Count(); ++level)
      properties.SetProperty(Concat(property.key, ToString(level)), levels->At(level - 1));
  } else {
    properties.SetProperty(property.key, property.snapshot == Snapshot::AsRead ? value : Flatten(value));
  }
}

// ClosestFacilityOnly goes by the solver's settings and does not ask applies_to.
bool IsRecorded(const SolverProperty& property, INetworkSolver& solver) {
  if (property.snapshot == Snapshot::ClosestFacilityOnly) return SettingsOf<ClosestFacilitySettings>(solver) != nullptr;
  return property.snapshot != Snapshot::Never && property.applies_to(solver);
}

void RecordGroup(Group group, INetworkSolver& solver, IPropertySet& properties) {
  for (const SolverProperty& property : SolverProperties()) {
    // The test must come before the read, as the table also lists properties of other kinds of
    // solver. The reader gets a null context here.
    if (property.group == group && IsRecorded(property, solver))
      Record(property, property.access.read({solver}), properties);
  }
}

}  // namespace

void WriteCommonSolverProperties(INetworkSolver& solver, IPropertySet& properties) {
  RecordGroup(Group::Common, solver, properties);
}

void WriteKindProperties(INetworkSolver& solver, IPropertySet& properties) {
  RecordGroup(Group::Kind, solver, properties);
}

void WriteTimeProperties(INetworkSolver& solver, IPropertySet& properties) {
  RecordGroup(Group::Time, solver, properties);
}

}  // namespace trellion
