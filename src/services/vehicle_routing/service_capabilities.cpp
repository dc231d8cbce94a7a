/*
 * Turns a table of constraint names and numbers into the limits of a solve. One list of known
 * constraints serves the default rows, the check before a run and the reading in it, so the three
 * agree on names. Both readers pass their rows through `CapabilityRow`, which matches the name and
 * leaves the limit unset for an empty cell.
 */
#include "src/services/vehicle_routing/service_capabilities.h"

#include <optional>

namespace trellion {
namespace {

struct Constraint {
  StringView name;
  // Points at a field of `ServiceLimits`, so two names can set the same limit, as both spellings
  // of the hierarchy constraint do.
  std::int32_t ServiceLimits::*limit;
  std::int32_t least;
  bool is_offered = true;
};

constexpr Constraint kConstraints[] = {
    {u"MAXIMUM POINT BARRIERS", &ServiceLimits::point_barriers, 0},
    {u"MAXIMUM FEATURES INTERSECTING LINE BARRIERS", &ServiceLimits::features_under_line_barriers, 0},
    {u"MAXIMUM FEATURES INTERSECTING POLYGON BARRIERS", &ServiceLimits::features_under_polygon_barriers, 0},
    {u"MAXIMUM ORDERS", &ServiceLimits::orders, 1},
    {u"MAXIMUM ROUTES", &ServiceLimits::routes, 1},
    {u"FORCE HIERARCHY BEYOND DISTANCE", &ServiceLimits::hierarchy_distance, 0},
    {u"MAXIMUM ORDERS PER ROUTE", &ServiceLimits::orders_per_route, 1},
    // Services may have been published with this spelling.
    {u"FORCE HIERACRCHY BEYOND DISTANCE", &ServiceLimits::hierarchy_distance, 0, false},
};

struct CapabilityRow {
  explicit CapabilityRow(const IGPValueTable::Row& cells) : name(cells[0]->GetAsText()) {
    if (const auto number = As<IGPLong>(cells[1]); number && !cells[1]->IsEmpty()) limit = number->Value();
    for (const Constraint& known : kConstraints) {
      if (EqualsIgnoringCase(known.name, name)) constraint = &known;
    }
  }

  String name;
  std::optional<std::int32_t> limit;
  // Points into the static list, so it stays valid when the row is gone. Null for a name that is
  // not in the list.
  const Constraint* constraint = nullptr;
};

void AddServiceCapabilityRow(IGPValueTable& table, StringView name) { table.AddRow({String(name), String()}); }

}  // namespace

void AddDefaultServiceCapabilities(IGPValueTable& table) {
  for (const Constraint& constraint : kConstraints) {
    if (constraint.is_offered) AddServiceCapabilityRow(table, constraint.name);
  }
}

HRESULT CheckServiceCapabilities(const GPParameters& parameters, std::int32_t index, IGPMessages& messages) {
  ComPtr<IGPValueTable> table;
  RETURN_IF_FAILED(Query(parameters[index].value, &table));
  for (const IGPValueTable::Row& cells : table->Rows()) {
    const auto [name, limit, constraint] = CapabilityRow(cells);
    if (!constraint) {
      messages.SetWarningParameter(index, message::kUnknownConstraint, {name});
    } else if (limit && *limit < constraint->least) {
      // Where the least value is 1, a limit of 0 gets `kMustBeAtLeastOne`. Where it is 0, a limit
      // of 0 passes and -1 gets `kMustNotBeNegative`.
      messages.SetBadParameter(index, constraint->least ? message::kMustBeAtLeastOne : message::kMustNotBeNegative,
                               {name});
      break;
    }
  }
  return S_OK;
}

HRESULT ReadServiceLimits(IGPValue& value, IGPMessages& messages, ServiceLimits* limits) {
  ComPtr<IGPValueTable> table;
  RETURN_IF_FAILED(Query(&value, &table));
  for (const IGPValueTable::Row& cells : table->Rows()) {
    const auto [name, limit, constraint] = CapabilityRow(cells);
    // A row without a number changes nothing, so the limit stays at its default or at what an
    // earlier row set.
    if (limit && constraint) limits->*constraint->limit = *limit;
    if (limit && !constraint) messages.AddWarning(message::kUnknownConstraint, {name});
  }
  return S_OK;
}

}  // namespace trellion
