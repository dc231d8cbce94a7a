#include "cli/properties_command.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <optional>
#include <type_traits>

#include "cli/output.h"
#include "host/api/analysis_layer.h"
#include "host/api/gp_utilities.h"
#include "host/api/network_context.h"
#include "host/api/solvers.h"
#include "host/api/spatial_reference.h"
#include "host/api/travel_mode.h"
#include "host/api/workspaces.h"
#include "host/geoprocessing/data_lookup.h"
#include "host/geoprocessing/suggestions.h"
#include "platform/date.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/variant_json.h"
#include "trellion/class_ids.h"
#include "trellion/field_mappings_helper.h"
#include "trellion/property_helpers.h"

namespace trellion::cli {
namespace {

using Json = nlohmann::ordered_json;
using Helper = ComPtr<ITQSolverPropertiesHelperImpl>;

ComPtr<IGPUtilities> Utilities() { return Create<IGPUtilities>(clsid::kGPUtilities); }

/// A failure that is the user's wording, not the layer's: the command then exits as for wrong usage.
struct Misuse {
  String text;
};

template <class Item>
Json ListAsJson(IList<Item>& list) {
  Json items = Json::array();
  for (const Item& item : list.Items()) {
    if constexpr (std::is_same_v<Item, String>) {
      items.push_back(ToUtf8(item));
    } else {
      items.push_back(item);
    }
  }
  return items;
}

/// Lists are arrays, and a travel mode and a spatial reference are shown by their names.
Json ObjectAsJson(const Variant& value) {
  if (const auto texts = value.Object<IStringArray>()) return ListAsJson(*texts);
  if (const auto numbers = value.Object<IDoubleArray>()) return ListAsJson(*numbers);
  if (const auto numbers = value.Object<ILongArray>()) return ListAsJson(*numbers);
  if (const auto mode = value.Object<ITravelMode>()) return ToUtf8(mode->Mode().name);
  if (const auto reference = value.Object<ISpatialReference>()) return ToUtf8(reference->Name());
  return TextAsJson(value);
}

Json ShownValue(const Variant& value) { return VariantAsJson(value, ObjectAsJson); }

String TextOf(const Json& shown) {
  if (shown.is_string()) return FromUtf8(shown.get<std::string>());
  if (shown.is_number_float()) return ToString(shown.get<double>());
  return shown.is_null() ? String() : FromUtf8(shown.dump());
}

/// Lists as they are written: "Oneway;Turns".
String ShownText(const Variant& value) {
  const Json shown = ShownValue(value);
  if (!shown.is_array()) return TextOf(shown);
  StringArray items;
  for (const Json& item : shown) items.push_back(TextOf(item));
  return Join(items, u";");
}

HRESULT FindAnalysisLayer(StringView name, ComPtr<IMapLayer>* layer) {
  RETURN_IF_FAILED(Utilities()->FindMapLayer(name, layer));
  if (*layer && As<IAnalysisContext>(*layer)) return S_OK;
  if (const String missing = MissingWorkspaceNote(name); !missing.empty())
    return Failure(E_INVALIDARG, Format(u"There is no analysis layer \"%s\".%s", name, missing));
  const String nearest = DidYouMean(name, Utilities()->MapLayerNames());
  return Failure(E_INVALIDARG, Format(u"There is no analysis layer \"%s\".%s `trellion describe` names the layers of "
                                      u"the workspace.",
                                      name, nearest));
}

/// Bound to the layer's solver, or to its directions. A helper that reports hands each write to the server log.
HRESULT BindHelper(IMapLayer& layer, bool directions, bool reports, Helper* helper) {
  const Helper solver = Create<ITQSolverPropertiesHelperImpl>(clsid::kTQSolverPropertiesHelper);
  if (!solver) return E_FAIL;
  RETURN_IF_FAILED(reports ? solver->SetServiceContext(0, layer.LayerName(), layer.LayerName(), &layer)
                           : solver->Initialize(&layer));
  if (!directions) {
    *helper = solver;
    return S_OK;
  }
  Variant agent;
  RETURN_IF_FAILED(solver->GetProperty(kDirectionsPropertiesKey, &agent));
  if ((*helper = agent.Object<ITQSolverPropertiesHelperImpl>())) return S_OK;
  return Failure(E_INVALIDARG, Format(u"The layer %s has no directions: only routes, closest facilities and vehicle "
                                      u"routing on a network with directions have them.",
                                      layer.LayerName()));
}

StringArray KeysOf(ITQSolverPropertiesHelperImpl& helper, bool writable) {
  ComPtr<IStringArray> keys;
  return SUCCEEDED(helper.GetPropertyNames(writable, &keys)) && keys ? keys->Items() : StringArray();
}

HRESULT ReadKeys(ITQSolverPropertiesHelperImpl& helper, Json* keys) {
  *keys = Json::object();
  for (const String& key : KeysOf(helper, false)) {
    Variant value;
    RETURN_IF_FAILED(helper.GetProperty(key, &value));
    (*keys)[ToUtf8(key)] = ShownValue(value);
  }
  // Levels of a hierarchy that the network does not have would say something untrue.
  const auto hierarchy = keys->find("HierarchyAttribute");
  if (hierarchy != keys->end() && (hierarchy->is_null() || *hierarchy == "")) {
    keys->erase("HierarchyLevelCount");
    keys->erase("MaxValueForHierarchy");
  }
  return S_OK;
}

/// The parameters of the network's attributes, by attribute.
void ReadParameters(ITQSolverPropertiesHelperImpl& helper, Json* parameters) {
  ComPtr<IStringArray> attributes;
  if (helper.GetAttributeNames(kParametersGroup, &attributes) != S_OK || !attributes) return;
  for (const String& attribute : attributes->Items()) {
    ComPtr<IStringArray> names;
    if (FAILED(helper.GetParameterNames(kParametersGroup, attribute, &names)) || !names) continue;
    for (const String& name : names->Items()) {
      Variant value;
      if (SUCCEEDED(helper.GetParameterValue(kParametersGroup, attribute, name, &value)))
        (*parameters)[ToUtf8(attribute)][ToUtf8(name)] = ShownValue(value);
    }
  }
}

/// The text as a value of the kind that the key holds now, for the helper to convert; no text is no value. Where the
/// key holds nothing, a number or a date is taken as such.
Variant TypedValue(const String& text, const Variant& current) {
  if (text.empty()) return Variant::Null();
  if (current.Object<IStringArray>()) return MakeStringArray(DelimitedList(text, u';'));
  if (current.Object<IDoubleArray>()) {
    std::vector<double> numbers;
    for (const String& item : DelimitedList(text, u';')) {
      const std::optional<double> number = ParseDouble(item);
      if (!number) return text;
      numbers.push_back(*number);
    }
    return MakeDoubleArray(std::move(numbers));
  }
  if (current.Type() == VT_BOOL) {
    if (EqualsIgnoringCase(text, u"true")) return true;
    if (EqualsIgnoringCase(text, u"false")) return false;
    return text;
  }
  if (current.IsInteger()) {
    if (const std::optional<std::int32_t> number = ParseInt32(text)) return *number;
    return text;
  }
  if (current.IsReal() || current.IsNull()) {
    if (const std::optional<double> number = ParseDouble(text)) return *number;
  }
  if (current.Type() == VT_DATE || current.IsNull()) {
    if (const std::optional<Date> date = ParseIsoDate(text)) return *date;
  }
  return text;
}

struct Assignment {
  String key;  ///< As the helper spells it.
  String text;
};

/// Each KEY=VALUE, with the key spelt as the helper spells it. Keys may be written in any case.
std::optional<Misuse> ReadAssignments(ITQSolverPropertiesHelperImpl& helper, const PropertiesRequest& request,
                                      std::vector<Assignment>* assignments) {
  const StringArray& texts = request.assignments;
  const StringArray writable = KeysOf(helper, true);
  StringArray known = KeysOf(helper, false);
  for (const String& key : writable)
    if (!std::ranges::count(known, key)) known.push_back(key);
  for (const String& text : texts) {
    const std::size_t equals = text.find(u'=');
    if (equals == String::npos || equals == 0)
      return Misuse{Format(u"\"%s\" is no KEY=VALUE. Write an empty VALUE for none.", text)};
    const String key = text.substr(0, equals);
    const auto spelt = std::ranges::find_if(writable, [&](const String& each) { return EqualsIgnoringCase(each, key); });
    // A key given twice would be written twice, the first value lost without a word, as a mistyped key would be.
    const auto given = [&](const Assignment& each) { return each.key == *spelt; };
    if (spelt != writable.end() && std::ranges::any_of(*assignments, given)) {
      return Misuse{Format(u"The key %s is given twice. Give each key once.", *spelt)};
    } else if (spelt != writable.end()) {
      assignments->push_back({*spelt, text.substr(equals + 1)});
    } else if (ContainsIgnoringCase(known, key)) {
      return Misuse{Format(u"The key %s is only read.", key)};
    } else {
      return Misuse{Format(u"There is no key %s here.%s `trellion properties %s%s` lists every key.", key,
                           DidYouMean(key, known), request.subject, request.directions ? u" --directions" : u"")};
    }
  }
  return std::nullopt;
}

/// Whether a key still holds the value that it had before none was written to it, as a key that takes only texts does.
bool KeptItsValue(ITQSolverPropertiesHelperImpl& helper, const String& key, const Variant& before) {
  Variant after;
  const String shown = ShownText(before);
  return !shown.empty() && SUCCEEDED(helper.GetProperty(key, &after)) && ShownText(after) == shown;
}

/// A switch takes true or false as well as its keywords, as a tool's does. The trial helper finds the keyword that the
/// flag stands for by writing each flag in turn, and then puts the key back; a key that takes no flag reads the same
/// after both, and keeps the text, which it refuses.
void SpellFlag(ITQSolverPropertiesHelperImpl& trial, Assignment& assignment) {
  const bool on = EqualsIgnoringCase(assignment.text, u"true");
  if (!on && !EqualsIgnoringCase(assignment.text, u"false")) return;
  Variant current, opposite, flagged;
  if (FAILED(trial.GetProperty(assignment.key, &current)) || !current.IsText()) return ClearErrorInfo();
  const bool read = trial.SetProperty(assignment.key, !on) == S_OK &&
                    SUCCEEDED(trial.GetProperty(assignment.key, &opposite)) &&
                    trial.SetProperty(assignment.key, on) == S_OK &&
                    SUCCEEDED(trial.GetProperty(assignment.key, &flagged));
  ClearErrorInfo();
  if (FAILED(trial.SetProperty(assignment.key, current))) return ClearErrorInfo();
  if (read && flagged.IsText() && opposite.IsText() && flagged.Text() != opposite.Text())
    assignment.text = flagged.Text();
}

HRESULT Write(ITQSolverPropertiesHelperImpl& helper, const Assignment& assignment) {
  Variant current;
  RETURN_IF_FAILED(helper.GetProperty(assignment.key, &current));
  const HRESULT result = helper.SetProperty(assignment.key, TypedValue(assignment.text, current));
  const bool is_none = assignment.text.empty();
  if (result == S_OK && !(is_none && KeptItsValue(helper, assignment.key, current))) return S_OK;
  // A write that is ignored changes nothing either, so to the user it is refused.
  String reason = is_none ? Format(u"The key %s cannot be made none.", assignment.key)
                          : Format(u"The key %s cannot take \"%s\".", assignment.key, assignment.text);
  if (const String detail = TakeErrorInfo(result); !detail.empty()) reason += u" " + detail;
  ComPtr<IStringArray> keywords;
  if (helper.GetAllowedValues(assignment.key, &keywords) == S_OK && keywords && !keywords->Items().empty())
    reason += Concat(u" Give one of: ", Join(keywords->Items(), u", "), u".");
  return Failure(E_INVALIDARG, reason + u" Nothing was changed.");
}

/// Writes all or nothing: all are tried on the open layer before any is stored, and then written again by a helper that
/// reports them, so that the server log tells only of what is kept.
HRESULT WriteAll(Session& session, IMapLayer& layer, const PropertiesRequest& request,
                 std::optional<Misuse>* misuse, ToolRun* run) {
  // A trial write may change the layer's classes, as a new impedance gives them fields of its own; unless every
  // write is taken, the edit session undoes that with the rest.
  EditSession edits;
  if (const ComPtr<IWorkspace>& workspace = session.Map().Workspace()) RETURN_IF_FAILED(edits.Start(*workspace));
  Helper trial;
  RETURN_IF_FAILED(BindHelper(layer, request.directions, false, &trial));
  std::vector<Assignment> assignments;
  if ((*misuse = ReadAssignments(*trial, request, &assignments))) return E_INVALIDARG;
  for (Assignment& assignment : assignments) SpellFlag(*trial, assignment);
  for (const Assignment& assignment : assignments) RETURN_IF_FAILED(Write(*trial, assignment));

  Helper reporting;
  RETURN_IF_FAILED(BindHelper(layer, request.directions, true, &reporting));
  for (const Assignment& assignment : assignments) RETURN_IF_FAILED(Write(*reporting, assignment));
  RETURN_IF_FAILED(session.Map().StoreChanges());
  RETURN_IF_FAILED(edits.Save());
  for (const Assignment& assignment : assignments) {
    Variant value;
    RETURN_IF_FAILED(reporting->GetProperty(assignment.key, &value));
    run->outputs.emplace_back(assignment.key, ShownText(value));
  }
  run->outcome = ToolOutcome::Succeeded;
  return S_OK;
}

/// Directions keep whether they tell travel times, as the last Directions run set it, though no key of the helper
/// reads it. It is shown, not written: Directions' report_time sets it.
void ShowReportTime(IMapLayer& layer, Json* directions) {
  ComPtr<INetworkContext> context;
  const auto analysis = As<IAnalysisContext>(&layer);
  if (!analysis || FAILED(analysis->OpenContext(&context))) return ClearErrorInfo();
  if (const ComPtr<IDirectionsAgent> agent = context->DirectionsAgent())
    (*directions)["ReportTime"] = agent->Settings().report_time;
}

HRESULT ReadAll(IMapLayer& layer, bool directions, Json* shown) {
  Helper helper;
  RETURN_IF_FAILED(BindHelper(layer, directions, false, &helper));
  (*shown)["layer"] = ToUtf8(layer.LayerName());
  RETURN_IF_FAILED(ReadKeys(*helper, &(*shown)[directions ? "directions" : "solver"]));
  if (directions) ShowReportTime(layer, &(*shown)["directions"]);
  if (!directions) ReadParameters(*helper, &(*shown)["parameters"]);
  return S_OK;
}

/// No time attribute of their own is not none at all: the directions then go by the time of the routes.
void SayWhatTimesDirections(IMapLayer& layer, Json* shown) {
  Json& time = (*shown)["directions"]["TimeAttribute"];
  if (!time.is_null() && time != "") return;
  ComPtr<INetworkContext> context;
  const auto analysis = As<IAnalysisContext>(&layer);
  if (!analysis || FAILED(analysis->OpenContext(&context))) return ClearErrorInfo();
  const String clock = context->Solver()->Settings().ClockAttribute(context->NetworkElement()->Definition());
  time = clock.empty() ? "none set, and the network has none for the routes, so directions tell no times"
                       : ToUtf8(Concat(u"none set, so that of the routes: ", clock));
}

HRESULT ReadFieldMappings(IMapLayer& layer, const String& class_name, const PropertiesRequest& request, Json* shown) {
  ComPtr<ITable> input;
  RETURN_IF_FAILED(Utilities()->Open(request.input_table, &input));
  const auto helper = Create<ITQClassFieldMappingsHelperImpl>(clsid::kTQClassFieldMappingsHelper);
  if (!helper) return E_FAIL;
  if (FAILED(helper->CreateFieldMappings(&layer, class_name, request.location_fields, input->Fields()))) {
    ClearErrorInfo();
    return Failure(E_INVALIDARG, Format(u"The layer %s has no sub-layer %s that takes input. `trellion describe %s` "
                                        u"lists its sub-layers.",
                                        layer.LayerName(), class_name, layer.LayerName()));
  }
  (*shown)["layer"] = ToUtf8(layer.LayerName());
  (*shown)["sub_layer"] = ToUtf8(class_name);
  (*shown)["table"] = ToUtf8(request.input_table);
  ComPtr<IStringArray> names;
  RETURN_IF_FAILED(helper->get_FieldNames(&names));
  Json& fields = (*shown)["fields"] = Json::array();
  StringArray texts;
  for (const String& name : names->Items()) {
    ComPtr<ITQClassFieldMapItemHelperImpl> item;
    RETURN_IF_FAILED(helper->GetItem(name, &item));
    String mapped, text;
    Variant value;
    bool is_default = false;
    RETURN_IF_FAILED(item->get_MappedField(&mapped));
    RETURN_IF_FAILED(item->get_Value(&value));
    RETURN_IF_FAILED(item->get_IsDefault(&is_default));
    RETURN_IF_FAILED(item->get_MappingText(&text));
    fields.push_back({{"name", ToUtf8(name)},
                      {"input_field", mapped.empty() ? Json() : Json(ToUtf8(mapped))},
                      {"value", ShownValue(value)},
                      {"is_default", is_default}});
    texts.push_back(std::move(text));
  }
  (*shown)["field_mappings"] = ToUtf8(Join(texts, u";"));
  return S_OK;
}

}  // namespace

int ShowOrChangeProperties(const CommandContext& context, const PropertiesRequest& request) {
  const bool maps_fields = !request.input_table.empty();
  if (maps_fields && (request.directions || !request.assignments.empty()))
    return ReportMisuse(context.json, u"--field-mappings only lists; it takes no KEY=VALUE and no --directions.");
  if (request.location_fields && !maps_fields)
    return ReportMisuse(context.json, u"--location-fields goes with --field-mappings.");
  const std::size_t slash = maps_fields ? request.subject.find_last_of(u"/\\") : String::npos;
  if (maps_fields && slash == String::npos)
    return ReportMisuse(context.json, u"--field-mappings needs a sub-layer, such as Route/Stops.");

  Session session;
  HRESULT result = session.Open(context.options);
  ComPtr<IMapLayer> layer;
  if (SUCCEEDED(result)) result = FindAnalysisLayer(StringView(request.subject).substr(0, slash), &layer);
  if (FAILED(result)) return ReportResult(context.json, result);

  if (!request.assignments.empty()) {
    std::optional<Misuse> misuse;
    ToolRun run;
    result = WriteAll(session, *layer, request, &misuse, &run);
    if (misuse) return ReportMisuse(context.json, misuse->text);
    if (FAILED(result)) return ReportResult(context.json, result);
    session.KeepWhatItWrote();
    return ReportRun(context.json, run);
  }

  Json shown;
  result = maps_fields ? ReadFieldMappings(*layer, request.subject.substr(slash + 1), request, &shown)
                       : ReadAll(*layer, request.directions, &shown);
  if (FAILED(result)) return ReportResult(context.json, result);
  if (request.directions && !context.json) SayWhatTimesDirections(*layer, &shown);
  context.json ? PrintJson(shown) : PrintOutline(shown);
  return kSuccess;
}

}  // namespace trellion::cli
