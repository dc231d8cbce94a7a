/*
 * Works out the field lists of the tool's tables from the solver's class definitions. Input lists
 * keep the class fields that IsAskedFor lets through, then gain barrier costs, depot bearings and
 * a WGS84 spatial reference. Output lists open with named fields in a fixed order through
 * StartWith, and the lists for stops and routes go on with the fields that the class flags as
 * output.
 */
#include "src/services/vehicle_routing/field_sets.h"

#include <algorithm>
#include <initializer_list>

#include "host/api/catalog.h"

namespace trellion::vehicle_routing {
namespace {

constexpr StringView kFieldsNotAskedFor[] = {
    location_field::kStatus,
    location_field::kSourceId,
    location_field::kSourceOid,
    location_field::kPosition,
    location_field::kSide,
    location_field::kRanges,
    u"Description",
};

// A field needs the input flag and must not be in kFieldsNotAskedFor. "FullEdge" is turned away
// for point barriers alone, so another class that flags it as input still asks for it.
bool IsAskedFor(const ClassDefinition& definition, const String& field) {
  const auto is_field = [&field](StringView name) { return EqualsIgnoringCase(name, field); };
  if (definition.name == analysis_class::kPointBarriers && is_field(u"FullEdge")) return false;
  return (definition.Flags(field) & kInputField) && std::ranges::none_of(kFieldsNotAskedFor, is_field);
}

void AddNumbers(std::initializer_list<StringView> names, FieldDefs& fields) {
  for (const StringView name : names) fields.Add({String(name), FieldType::Double});
}

/// Starts with the named fields of the class, among which the stop type may stand.
HRESULT StartWith(const ClassDefinition& definition, std::initializer_list<StringView> names, FieldDefs* fields) {
  *fields = {};
  for (const StringView name : names) {
    const std::int32_t index = definition.fields.Find(name);
    // Only the stop type may be missing from the class, and it is then made up as a Short field.
    // Another missing name ends the call with the list partly filled, so callers must not use the
    // list after a failure.
    if (index == kNoField && name != kStopTypeField) return E_UNEXPECTED;
    fields->Add(index == kNoField ? FieldDef{String(name), FieldType::Short} : definition.fields[index]);
  }
  return S_OK;
}

}  // namespace

HRESULT BuildInputFields(const ClassDefinition& definition, FieldDefs* fields) {
  *fields = {};
  for (const FieldDef& field : definition.fields) {
    if (IsAskedFor(definition, field.name)) fields->Add(field);
  }
  // These fields carry names that do not depend on the network. MapFields in inputs.cpp ties them
  // to the attributes in use when the rows are loaded.
  for (const auto& [class_name, time, distance] : kBarrierCostFields) {
    if (definition.name == class_name) AddNumbers({time, distance}, *fields);
  }
  if (definition.name == analysis_class::kDepots) AddNumbers({u"Bearing", u"BearingTol", u"NavLatency"}, *fields);

  ComPtr<ISpatialReference> degrees;
  RETURN_IF_FAILED(SpatialReferenceFromId(kWgs84, &degrees));
  fields->SetSpatialReference(degrees.Get());
  return S_OK;
}

HRESULT SetInputRecordSetSchema(const ClassDefinition& definition, IGPValue& value) {
  const auto holder = As<IGPRecordSet>(&value);
  if (!holder) return E_UNEXPECTED;
  FieldDefs fields;
  RETURN_IF_FAILED(BuildInputFields(definition, &fields));
  ComPtr<ITable> records;
  RETURN_IF_FAILED(CreateRecordSet(fields, &records));
  holder->SetValue(records);
  return S_OK;
}

HRESULT BuildUnassignedStopsFields(const ClassDefinition& orders, FieldDefs* fields) {
  return StartWith(orders, {u"ObjectID", kStopTypeField, u"Name", u"ViolatedConstraints", location_field::kStatus},
                   fields);
}

HRESULT BuildStopsFields(const ClassDefinition& orders, FieldDefs* fields) {
  RETURN_IF_FAILED(
      StartWith(orders, {u"ObjectID", u"Name", u"PickupQuantities", u"DeliveryQuantities", kStopTypeField}, fields));
  // Running totals are dropped by prefix, so a field named "CumulTime" stays out even when it is
  // flagged as output. The comparison is case-sensitive.
  for (const FieldDef& field : orders.fields) {
    const bool is_left_out = field.name.starts_with(u"Cumul") || field.name == u"ViolatedConstraints";
    if ((orders.Flags(field.name) & kOutputField) && !is_left_out) fields->Add(field);
  }
  return S_OK;
}

HRESULT BuildRoutesFields(const ClassDefinition& routes, FieldDefs* fields) {
  RETURN_IF_FAILED(StartWith(routes, {u"ObjectID", u"Name"}, fields));
  for (const FieldDef& field : routes.fields) {
    if (routes.Flags(field.name) & kOutputField) fields->Add(field);
  }
  return S_OK;
}

}  // namespace trellion::vehicle_routing
