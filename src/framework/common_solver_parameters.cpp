/*
 * Carries the parameters that solver tools share from a tool's parameter list to the solver of a
 * network context. ApplyCommonSolverParameters works by position: a parameter at kNoParameter is
 * passed over, and the others go one after another into the solver's settings. The travel mode
 * goes first, so that what the single parameters set after it stands. A value that is refused ends
 * the run, but the settings made before it stay. The other functions read travel modes, correct
 * the messages about them and filter restrictions.
 */
#include "src/framework/common_solver_parameters.h"

#include <algorithm>

#include "host/api/value_text.h"
#include "src/framework/network_attributes.h"
#include "trellion/layer_value.h"

namespace trellion {
namespace {

std::optional<TravelMode> ParseTravelMode(StringView text) {
  const auto mode = Create<ITravelMode>(clsid::kTravelMode);
  if (mode && SUCCEEDED(mode->FromText(text))) return mode->Mode();
  // The failure is an ordinary outcome here, so its error information is cleared lest it turn up
  // with a later, unrelated error.
  ClearErrorInfo();
  return std::nullopt;
}

HRESULT ApplyHierarchySettings(const GPParameter& parameter, IDENetworkDataset& network, HierarchySettings& hierarchy) {
  const auto cutoffs = As<IGPTQHierarchySettings>(parameter.value);
  if (!cutoffs) return E_INVALIDARG;
  // A network without a hierarchy leaves the value unused, and the dialog says so.
  if (!parameter.enabled) {
    hierarchy.levels_from_network = true;
    // The cutoffs object is not read in this case; both maxima come straight from the network's
    // definition.
    hierarchy.level_maxima = {network.Definition().primary_roads_up_to, network.Definition().secondary_roads_up_to};
    return S_OK;
  }
  hierarchy.levels_from_network = parameter.IsEmpty();
  GPMessage ignored;
  // An empty parameter still carries a cutoffs object. It takes its figures from the network here,
  // which must happen before they are read below.
  if (hierarchy.levels_from_network) cutoffs->InitializeFromNetworkDataset(&network, &ignored);
  // Cutoffs are numbered from 1 and the vector from 0, so cutoff 1 goes to slot 0 and cutoff 2 to
  // slot 1. Both slots must exist before their addresses are handed out.
  hierarchy.level_maxima.resize(2);
  RETURN_IF_FAILED(cutoffs->get_Cutoff(1, &hierarchy.level_maxima[0]));
  return cutoffs->get_Cutoff(2, &hierarchy.level_maxima[1]);
}

void ApplyRestrictions(const GPParameters& parameters, const CommonSolverParameters& positions,
                       const NetworkDefinition& network, SolverSettings& settings, IGPMessages& messages) {
  settings.restrictions = parameters[positions.restrictions].Items();
  GPMessage dropped;
  // S_FALSE is a success code, so it is compared outright; SUCCEEDED would also be true when
  // nothing was dropped.
  if (positions.drop_unknown_restrictions &&
      RemoveUnknownRestrictions(settings.restrictions, network, &dropped) == S_FALSE)
    messages.Replace(positions.restrictions, dropped);
}

}  // namespace

HRESULT ApplyCommonSolverParameters(const GPParameters& parameters, const CommonSolverParameters& positions,
                                    TimeOfDayUsage time_usage, INetworkContext& context, IGPMessages& messages) {
  // Null for a parameter that the tool does not have, so each `if` below tests for it and names it
  // at once.
  const auto given = [&](std::int32_t index) { return index == kNoParameter ? nullptr : &parameters[index]; };
  const ComPtr<INetworkSolver> solver = context.Solver();
  const ComPtr<IDENetworkDataset> element = context.NetworkElement();
  const NetworkDefinition& network = element->Definition();
  SolverSettings& settings = solver->Settings();

  if (const GPParameter* travel_mode = given(positions.travel_mode)) {
    const std::optional<TravelMode> mode = TravelModeOf(*travel_mode, network);
    // A parameter that yields no mode is passed over, and the solver keeps the settings it has;
    // only a mode that the solver rejects ends the run.
    const HRESULT applied = mode ? solver->ApplyTravelMode(&context, *mode) : S_OK;
    if (FAILED(applied)) return RefuseValue(positions.travel_mode, messages, applied);
  }
  if (const GPParameter* impedance = given(positions.impedance))
    settings.impedance = StripQuotesAndTrim(impedance->Text());
  // ApplyKeyword has already marked the parameter when it fails, so only the result is left to
  // return.
  if (given(positions.u_turns) &&
      FAILED(ApplyKeyword(parameters, positions.u_turns, kUTurnKeywords, settings.u_turns, messages)))
    return E_UNEXPECTED;
  if (given(positions.restrictions)) ApplyRestrictions(parameters, positions, network, settings, messages);
  if (const GPParameter* accumulators = given(positions.accumulators)) settings.accumulators = accumulators->Items();
  if (const GPParameter* hierarchy = given(positions.hierarchy)) {
    // Several hierarchy attributes become one text: "A" and "B" give "A,B". It is set even when
    // the hierarchy is not to be used.
    settings.hierarchy.attribute = Join(GetNetworkAttributeNameList(network, AttributeUsage::Hierarchy), u",");
    settings.hierarchy.use = hierarchy->Flag();
  }
  if (const GPParameter* cutoffs = given(positions.hierarchy_settings)) {
    const HRESULT applied = ApplyHierarchySettings(*cutoffs, *element, settings.hierarchy);
    if (FAILED(applied)) return RefuseValue(positions.hierarchy_settings, messages, applied);
  }
  if (const GPParameter* time_of_day = given(positions.time_of_day))
    ApplyTimeOfDay(*time_of_day, time_usage, settings.time);
  // Assigned either way, so another time zone also clears a flag that was set before.
  if (const GPParameter* time_zone = given(positions.time_zone)) settings.time.is_utc = time_zone->Is(u"UTC");
  return S_OK;
}

std::optional<TravelMode> TravelModeOf(const GPParameter& parameter, const NetworkDefinition& network) {
  if (const auto object = As<ITravelMode>(parameter.value)) return object->Mode();
  const String text = parameter.Text();
  // The text is looked up as typed before its quotes are stripped, so a mode whose name itself has
  // quotes is found too. Only a text that names no mode is read as a definition.
  for (const String& name : {text, StripQuotesAndTrim(text)}) {
    if (const TravelMode* mode = network.FindTravelMode(name)) return *mode;
  }
  return ParseTravelMode(text);
}

void AcceptTravelModeDefinition(const GPParameters& parameters, std::int32_t index, IGPMessages& messages) {
  const GPMessage objection = messages.Message(index);
  // Works on a message that is already there, so it has to run after the framework's own
  // validation.
  if (!objection.IsError()) return;
  if (As<ITravelMode>(parameters[index].value)) return messages.ClearParameterMessage(index);
  const auto mode = Create<ITravelMode>(clsid::kTravelMode);
  // From here on the value is a text. Only the objection that it is not in the domain can be
  // lifted; other errors stand, whatever the text holds.
  if (objection.code != message::kNotInDomain || !mode) return;
  const String text = parameters[index].Text();
  const HRESULT read = mode->FromText(text);
  if (SUCCEEDED(read)) return messages.ClearParameterMessage(index);

  // A definition that is no travel mode is told what is wrong with it, where the objection was meant for a name.
  String reason = TakeErrorInfo(read);
  // An opening brace marks an attempt at a definition; a mistyped name keeps the framework's
  // message. The second insert is quoted below, so there must be at least two.
  if (!Trim(text).starts_with(u'{') || reason.empty() || objection.inserts.size() < 2) return;
  GPMessage told = objection;
  told.text = Concat(reason, u" Give a travel mode's definition, or one of: ", objection.inserts[1], u".");
  messages.Replace(index, std::move(told));
}

HRESULT RemoveUnknownRestrictions(StringArray& restrictions, const NetworkDefinition& network, GPMessage* warning) {
  if (!warning) return E_POINTER;
  const StringArray known = GetNetworkAttributeNameList(network, AttributeUsage::Restriction);
  StringArray dropped;
  std::erase_if(restrictions, [&](const String& name) {
    if (std::ranges::count(known, name)) return false;
    // Each name goes to the front, so the warning lists them in reverse: dropping A and then B
    // gives "B, A". An empty name is shown as '' to be visible in the list.
    dropped.insert(dropped.begin(), name.empty() || name == kEmptyMark ? u"''" : name);
    return true;
  });
  if (dropped.empty()) return S_OK;
  *warning = GPMessage::Warning(message::kUnknownRestrictions, {Join(dropped, u", ")});
  return S_FALSE;
}

void EnableCustomTravelModeParameters(GPParameters& parameters, std::int32_t travel_mode,
                                      std::initializer_list<std::int32_t> dependents) {
  for (const std::int32_t index : dependents) parameters[index].enabled = parameters[travel_mode].Is(kCustomTravelMode);
}

void ApplyTimeOfDay(const GPParameter& time_of_day, TimeOfDayUsage usage, TimeSettings& time) {
  const std::optional<Date> date = time_of_day.DateTime();
  time.usage = date ? usage : TimeOfDayUsage::NotUsed;
  // Without a date the earlier time of day stays in place, and only the usage tells that it does
  // not apply.
  if (date) time.time_of_day = *date;
}

HRESULT RefuseValue(std::int32_t index, IGPMessages& messages, HRESULT result) {
  messages.SetBadParameter(index, message::kSolverRefusedValue);
  return result;
}

}  // namespace trellion
