/*
 * Defines the tool that writes a provider's incidents to a feature class, with optional time zone
 * boundaries. While parameters are edited, UpdateParameters describes the coming class in the
 * derived output parameter, using the fields the service names for the provider. RunUpdate depends
 * on that description, because a class that does not exist yet is created from its fields. The
 * class is opened or created and then filled within one edit session, which is saved only after
 * the service succeeds.
 */
#include "src/services/update_traffic_incidents.h"

#include "platform/files.h"

namespace trellion {
namespace {

enum Parameter {
  kLocation = TrafficTool::kFirstOwnParameter,
  kClassName,
  kBoundaries,
  kZoneField,
  kSucceeded,
  kIncidents
};

// The order must match SharedParameter and then Parameter: the location is 4 and the incidents
// output is 9.
constexpr ParameterRow kParameters[] = {
    TrafficTool::kProviderRow,
    TrafficTool::kUserNameRow,
    TrafficTool::kPasswordRow,
    TrafficTool::kRegionsRow,
    Required(u"incidents_feature_class_location", text::kIncidentsLocation, Type::Workspace).Or(Type::FeatureDataset),
    Required(u"incidents_feature_class_name", text::kIncidentsName, Type::String),
    Optional(u"time_zone_boundaries", text::kTimeZoneBoundaries, Type::FeatureLayer).Shapes({GeometryType::Polygon}),
    Optional(u"time_zone_id_field", text::kTimeZoneIdField, Type::Field)
        .DependsOn({u"time_zone_boundaries"})
        .FieldTypes({FieldType::Text}),
    TrafficTool::kSucceededRow,
    Derived(u"traffic_incidents", text::kTrafficIncidents, Type::FeatureLayer),
};

// Gives false for an empty location and for a feature dataset, which is no workspace value.
bool IsPlainFolder(const GPParameter& location) {
  const auto workspace = As<IDEWorkspace>(location.value);
  return workspace && !location.IsEmpty() && workspace->Kind() == WorkspaceType::FileSystem;
}

/// The type of the named field; nothing when there is none.
std::optional<FieldType> FindTimeZoneField(const IDETable& boundaries, StringView name) {
  const std::int32_t index = boundaries.Fields().Find(name);
  return index == kNoField ? std::nullopt : std::optional(boundaries.Fields()[index].type);
}

}  // namespace

constexpr TrafficTool::Constants GPTQUpdateTrafficIncidents::kConstants = {
    .tool_name = u"UpdateTrafficIncidents",
    .rows = Packed<kParameters>,
    .list_providers = &ITrafficProviderCatalog::get_IncidentProviders,
    .inputs = {kRegions, kLocation, kClassName},
    .succeeded = kSucceeded,
    .failure = message::kTrafficIncidentsNotUpdated,
};

// FollowProvider and the clearing of the field come first because they apply even when the output
// cannot be described yet. Until location, name and provider are all usable, the output value is
// left as it is.
HRESULT GPTQUpdateTrafficIncidents::UpdateParameters(GPParameters& parameters, IGPEnvironmentManager&) {
  RETURN_IF_FAILED(FollowProvider(parameters));
  ClearStaleTimeZoneField(parameters);

  TrafficProvider provider;
  if (parameters[kLocation].IsEmpty() || IsPlainFolder(parameters[kLocation]) ||
      !IsPlainName(parameters[kClassName].Text()) || FAILED(FindNamedProvider(parameters, &provider)))
    return S_OK;
  const String path = JoinPath(parameters[kLocation].Text(), parameters[kClassName].Text());
  return MakeIncidentsOutputValue(path, provider.id, &parameters[kIncidents].value);
}

HRESULT GPTQUpdateTrafficIncidents::UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment,
                                                   IGPMessages& messages) {
  // The base adds the message about missing providers, which this override would otherwise hide.
  RETURN_IF_FAILED(TrafficTool::UpdateMessages(parameters, environment, messages));
  if (IsPlainFolder(parameters[kLocation])) messages.SetBadParameter(kLocation, message::kWrongWorkspaceType);

  const ComPtr<IDETable> boundaries = DescribeTable(parameters[kBoundaries]);
  // Without a described table there is nothing to compare the field with, so no message is set.
  if (!boundaries || parameters[kZoneField].IsEmpty()) return S_OK;
  const std::optional<FieldType> type = FindTimeZoneField(*boundaries, parameters[kZoneField].Text());
  if (!type) {
    messages.SetBadParameter(kZoneField, message::kFieldNotFound, {parameters[kZoneField].Text()});
  } else if (type != FieldType::Text) {
    messages.SetBadParameter(kZoneField, message::kWrongFieldType,
                             {parameters[kZoneField].Text(), String(FieldTypeName(*type))});
  }
  return S_OK;
}

// Empties the field when newly chosen boundaries lack it or hold it with a type other than text.
// If the provider is not validated either, the values came together, and the field is kept so that
// UpdateMessages can name the mismatch instead of the value vanishing.
void GPTQUpdateTrafficIncidents::ClearStaleTimeZoneField(GPParameters& parameters) {
  GPParameter& field = parameters[kZoneField];
  if (field.IsEmpty() || parameters[kBoundaries].validated || !parameters[kProvider].validated) return;
  const ComPtr<IDETable> boundaries = DescribeTable(parameters[kBoundaries]);
  // A field that is not found gives an empty optional, which is unequal to Text and so is cleared
  // too.
  if (!boundaries || FindTimeZoneField(*boundaries, field.Text()) != FieldType::Text) field.value->Empty();
}

// Describes the class without creating it. `value` is replaced only in the last step, so a failure
// on the way leaves the earlier description in place.
HRESULT GPTQUpdateTrafficIncidents::MakeIncidentsOutputValue(StringView path, const TrafficProviderID& provider,
                                                             ComPtr<IGPValue>* value) {
  ComPtr<ITrafficIncidentsUpdate> service;
  RETURN_IF_FAILED(GetTrafficService(&service));
  FieldDefs fields;
  RETURN_IF_FAILED(service->GetIncidentsFields(provider, &fields));
  ComPtr<IDETable> table;
  RETURN_IF_FAILED(Create(clsid::kDEFeatureClass, &table));
  table->SetFields(std::move(fields));
  As<IDataElement>(table)->SetCatalogPath(path);
  return Query(table, value);
}

// An existing class is used with the fields it has; the description serves only to create a new
// one. It is required in both cases, so UpdateParameters must have filled the output parameter
// before a run.
HRESULT GPTQUpdateTrafficIncidents::OpenOrCreateIncidentsClass(IDatasetContainer& location,
                                                               const GPParameters& parameters,
                                                               ComPtr<IFeatureClass>* incidents) {
  const String name = parameters[kClassName].Text();
  const auto description = As<IDETable>(parameters[kIncidents].value);
  if (!IsPlainName(name) || !description)
    return Failure(E_FAIL, Format(u"\"%s\" cannot be the name of a feature class.", name));
  if (SUCCEEDED(location.OpenFeatureClass(name, incidents))) return S_OK;
  return location.CreateFeatureClass(name, description->Fields(), incidents);
}

HRESULT GPTQUpdateTrafficIncidents::RunUpdate(const TrafficRequest& request, GPParameters& parameters,
                                              ITrackCancel* cancel, IGPMessages& messages) {
  TimeZoneBoundaries boundaries;
  // Boundaries count only together with their field. With either one missing, the service gets an
  // empty TimeZoneBoundaries.
  if (!parameters[kBoundaries].IsEmpty() && !parameters[kZoneField].IsEmpty()) {
    RETURN_IF_FAILED(GPUtilities().Open(*parameters[kBoundaries].value, &boundaries.zones));
    boundaries.id_field = parameters[kZoneField].Text();
  }

  // Declared before the edit session, so it is released after it.
  ComPtr<IDatasetContainer> location;
  // The failure becomes E_FAIL with a description, which Execute shows as a warning ahead of the
  // tool's own error.
  if (const HRESULT opened = GPUtilities().Open(*parameters[kLocation].value, &location); FAILED(opened))
    return Failure(E_FAIL, DescribeFailure(opened));
  // A class made for a download that then fails goes again.
  EditSession edits;
  // Must start before the class is opened or created, so that a new class belongs to the session.
  // The returns below that skip Save leave it unsaved.
  RETURN_IF_FAILED(edits.Start(*location));
  ComPtr<IFeatureClass> incidents;
  RETURN_IF_FAILED(OpenOrCreateIncidentsClass(*location, parameters, &incidents));

  ComPtr<ITrafficIncidentsUpdate> service;
  RETURN_IF_FAILED(GetTrafficService(&service));
  RETURN_IF_FAILED(service->UpdateTrafficIncidents(request, boundaries, *incidents, messages, cancel));
  // A save that fails fails the run, and update_succeeded stays false.
  return edits.Save();
}

}  // namespace trellion
