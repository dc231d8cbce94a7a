/*
 * Carries out what solvers of different kinds share: taking a travel mode, creating a context, and
 * the steps around a solve. Settings are checked against the network definition, with messages
 * that list the valid names. Solve then brings the tables in line, locates new rows and hands a
 * completed copy of the settings to SolveOwnKind, which does the work of the kind. The result goes
 * into the context only when that succeeds. A network dataset must be bound to the context before
 * Solve.
 */
#include "host/analysis/network_solver.h"

#include <algorithm>

#include "host/analysis/network_context.h"
#include "host/analysis/row_locator.h"

namespace trellion {
namespace {

String OfferedAttributes(const NetworkDefinition& network, AttributeUsage usage) {
  StringArray offered;
  for (const NetworkAttribute& other : network.attributes) {
    if (other.usage == usage) offered.push_back(other.name);
  }
  return offered.empty() ? u"none" : Join(offered, u", ");
}

// The usage must match as well as the name: a restriction named as the impedance is refused just
// like an unknown name.
HRESULT CheckAttribute(const NetworkDefinition& network, const String& name, AttributeUsage usage) {
  const NetworkAttribute* attribute = network.FindAttribute(name);
  if (attribute && attribute->usage == usage) return S_OK;
  return Failure(solve_error::kInvalidInput,
                 Concat(u"The network has no ", usage == AttributeUsage::Cost ? u"cost" : u"restriction",
                        u" attribute \"", name, u"\". It has ", OfferedAttributes(network, usage), u"."));
}

HRESULT RefuseModeWithoutImpedance(const NetworkDefinition& network, const TravelMode& mode) {
  return Failure(solve_error::kInvalidInput, Concat(u"The travel mode \"", mode.name,
                                                    u"\" names no impedance. Give it one of the network's cost "
                                                    u"attributes: ",
                                                    OfferedAttributes(network, AttributeUsage::Cost), u"."));
}

// Stops at the first name that fails. An empty impedance is looked up like any other name.
HRESULT CheckAttributes(const NetworkDefinition& network, const SolverSettings& settings) {
  RETURN_IF_FAILED(CheckAttribute(network, settings.impedance, AttributeUsage::Cost));
  for (const String& name : settings.accumulators)
    RETURN_IF_FAILED(CheckAttribute(network, name, AttributeUsage::Cost));
  for (const String& name : settings.restrictions)
    RETURN_IF_FAILED(CheckAttribute(network, name, AttributeUsage::Restriction));
  return S_OK;
}

String WithParameters(const NetworkDefinition& network) {
  StringArray names;
  for (const NetworkAttribute& attribute : network.attributes) {
    if (!attribute.parameters.empty()) names.push_back(attribute.name);
  }
  return names.empty() ? u"none" : Join(names, u", ");
}

/// Whether `value` can be taken as one of `type`, as the tool that sets a parameter's value takes it from text.
bool IsOfType(const Variant& value, VARTYPE type, bool is_restriction_usage) {
  // An unset value passes, as does any value for a parameter declared as VT_UNKNOWN.
  if (value.IsEmpty() || value.IsNull() || type == VT_UNKNOWN) return true;
  // The flag marks a list; each item is tested against the type that remains without it. Keywords
  // are not accepted inside a list, so the last argument is false.
  if (type & VT_ARRAY) {
    const SafeArray* array = value.Array();
    if (!array) return false;
    return std::ranges::all_of(array->items,
                               [&](const Variant& item) { return IsOfType(item, type & ~VT_ARRAY, false); });
  }
  if (value.Array()) return false;
  // Comes before the conversion, since a keyword such as PROHIBITED is text that does not convert
  // to a number.
  if (is_restriction_usage && value.IsText() && kRestrictionUsageKeywords.Find(value.Text())) return true;
  Variant converted;
  // The locale is fixed so that text with a decimal point, such as "1.5", is read alike on every
  // machine.
  return SUCCEEDED(VariantChangeTypeEx(&converted, value, Locale::English, type));
}

/// A travel mode's value of a parameter is checked as the tool that sets one checks it, since a name mistyped would
/// leave the parameter at its default, and a value of the wrong kind would be solved with, without a word.
HRESULT CheckParameterValue(const NetworkDefinition& network, const AttributeParameterValue& entry) {
  const NetworkAttribute* attribute = network.FindAttribute(entry.attribute);
  if (!attribute || attribute->parameters.empty())
    return Failure(
        solve_error::kInvalidInput,
        Concat(u"The travel mode gives a value of the parameter \"", entry.parameter, u"\" of \"", entry.attribute,
               u"\", which is no attribute of the network with parameters. Those with "
               u"parameters are: ",
               WithParameters(network), u"."));
  StringArray names;
  const AttributeParameter* declared = nullptr;
  for (const AttributeParameter& parameter : attribute->parameters) {
    // All names are gathered even after a match, as the message needs the full list if none is
    // found.
    names.push_back(parameter.name);
    if (EqualsIgnoringCase(parameter.name, entry.parameter)) declared = &parameter;
  }
  if (!declared)
    return Failure(solve_error::kInvalidInput,
                   Concat(u"The travel mode gives a value of the parameter \"", entry.parameter, u"\" of \"",
                          entry.attribute, u"\", which is not one of: ", Join(names, u", "), u"."));
  // The declared parameter decides the type and whether a keyword is allowed; the entry supplies
  // only the value.
  if (IsOfType(entry.value, declared->type, declared->usage == ParameterUsage::Restriction)) return S_OK;
  Variant shown;
  // Some values have no text form; the message then speaks of the value given.
  const bool has_text = SUCCEEDED(VariantChangeTypeEx(&shown, entry.value, Locale::English, VT_BSTR));
  return Failure(
      solve_error::kInvalidInput,
      Concat(u"The travel mode gives the parameter \"", declared->name, u"\" of \"", attribute->name, u"\" the value ",
             has_text ? Concat(u"\"", shown.Text(), u"\"") : String(u"given"),
             u", which is not of its type. Give it a ", declared->type & VT_ARRAY ? u"list of " : u"",
             declared->type == VT_BOOL ? u"true or false" : u"number",
             declared->usage == ParameterUsage::Restriction ? u", or a keyword such as PROHIBITED" : u"", u"."));
}

HRESULT CheckBuilt(INetworkDataset* network, IGPMessages& messages) {
  if (!network) return Failure(E_UNEXPECTED, u"The analysis is not bound to a network dataset.");
  const BuildState state = network->State();
  // A network never built stops the solve, but a stale one can still be solved on and only adds a
  // warning.
  if (state == BuildState::NeverBuilt)
    return Failure(solve_error::kNetworkNotBuilt, Concat(network->Name(), u" has never been built. Run BuildNetwork."));
  if (state == BuildState::Stale) messages.AddWarning(message::kNetworkIsStale, {network->Name()});
  return S_OK;
}

}  // namespace

HRESULT SolverBase::ApplyTravelMode(INetworkContext* context, const TravelMode& mode) {
  // Everything is changed in a copy, so a mode that fails a check leaves the solver as it was.
  SolverSettings applied = settings_;
  applied.travel_mode = mode;
  applied.impedance = mode.impedance;
  applied.restrictions = mode.restrictions;
  applied.attribute_parameters = mode.parameter_values;
  applied.u_turns = mode.u_turns;
  applied.hierarchy.use = mode.use_hierarchy;
  // Cleared first, so a mode without a tolerance does not inherit the one set before.
  applied.simplification_tolerance.reset();
  if (mode.simplification_tolerance)
    applied.simplification_tolerance =
        Distance{*mode.simplification_tolerance, static_cast<LinearUnits>(mode.simplification_units)};
  // Replaces the accumulators outright for vehicle routing; for other kinds they stay as they were
  // and are checked along with the mode.
  if (Kind() == AnalysisKind::VehicleRouting && !mode.distance_attribute.empty())
    applied.accumulators = {mode.distance_attribute};

  if (context) {
    const NetworkDefinition& network = context->NetworkElement()->Definition();
    // A service knows attributes that it does not list.
    if (network.type != NetworkType::Service) {
      // Tested before the attributes, so that the message names the travel mode instead of an
      // attribute with an empty name.
      if (mode.impedance.empty()) return RefuseModeWithoutImpedance(network, mode);
      RETURN_IF_FAILED(CheckAttributes(network, applied));
      for (const AttributeParameterValue& entry : mode.parameter_values)
        RETURN_IF_FAILED(CheckParameterValue(network, entry));
    }
    // Parameters that the mode does not mention get the network's defaults, not the values that
    // the solver had.
    CompleteAttributeParameters(network, applied);
  }
  // Has to come before the context is updated, because the context derives its classes from the
  // solver's settings. If that update fails, the new settings remain in place.
  settings_ = std::move(applied);
  return context ? UpdateContext(*context) : S_OK;
}

HRESULT SolverBase::CreateContext(IDENetworkDataset& network, StringView name, ComPtr<INetworkContext>* context) {
  // An impedance already set marks the solver as configured, and then none of the network's
  // defaults are taken.
  if (settings_.impedance.empty()) TakeNetworkDefaults(network.Definition());
  // The null home makes this an analysis in memory.
  return Return(context, MakeObject<NetworkContext>(name, *this, network, nullptr));
}

HRESULT SolverBase::UpdateContext(INetworkContext& context) {
  // A context that does not offer IContextTables is refused, since its tables could not be kept in
  // step.
  const auto tables = As<IContextTables>(&context);
  return tables ? tables->UpdateFields() : E_INVALIDARG;
}

HRESULT SolverBase::Solve(INetworkContext& context, IGPMessages* messages, ITrackCancel* cancel, bool* partial) {
  // Callers may pass no messages; the steps below can then still write to a list of their own.
  const ComPtr<IGPMessages> sink = messages ? messages : CreateMessages();
  const ComPtr<INetworkDataset> network = context.Network();
  if (partial) *partial = false;
  // Done before any check, so that a solve that fails leaves no result of an earlier one behind.
  context.DiscardResult();

  // Also catches a context without a network, which the next line would dereference.
  RETURN_IF_FAILED(CheckBuilt(network.Get(), *sink));
  RETURN_IF_FAILED(CheckAttributes(network->Definition(), settings_));
  // Missing fields are added before rows are located and solved, so both find the columns that the
  // settings call for.
  RETURN_IF_FAILED(UpdateContext(context));
  RETURN_IF_FAILED(LocateNewRows(context, cancel));
  if (settings_.overrides) {
    // No override is applied here: each property that is set is answered with a warning.
    for (const auto& [name, value] : settings_.overrides->Properties())
      sink->AddWarning(message::kUnknownOverride, {name});
  }

  // The solver's own settings keep their gaps; only this copy is filled. Entries without a value
  // are erased first, because CompleteAttributeParameters would otherwise keep the empty value
  // instead of the default.
  SolverSettings settings = settings_;
  std::erase_if(settings.attribute_parameters, [](const auto& parameter) { return !parameter.value.HasValue(); });
  CompleteAttributeParameters(network->Definition(), settings);
  SolveOutcome outcome;
  RETURN_IF_FAILED(SolveOwnKind({context, *network, settings, *sink, cancel}, &outcome));

  // Recorded only after success, so the hash belongs to the build that the last successful solve
  // used.
  settings_.network_build_hash = network->BuildHash();
  context.SetResult(std::move(outcome.result));
  if (partial) *partial = outcome.partial;
  return S_OK;
}

void SolverBase::TakeNetworkDefaults(const NetworkDefinition& network) {
  const NetworkAttribute* impedance = nullptr;
  for (const NetworkAttribute& attribute : network.attributes) {
    // Restrictions already in the settings are kept, and a default one is added only if its name
    // is not there in any case.
    if (attribute.usage == AttributeUsage::Restriction && attribute.use_by_default &&
        !ContainsIgnoringCase(settings_.restrictions, attribute.name))
      settings_.restrictions.push_back(attribute.name);

    const bool serves =
        attribute.usage == AttributeUsage::Cost && (Kind() != AnalysisKind::VehicleRouting || IsTime(attribute.units));
    // The first cost that serves is taken, and a later one replaces it only if it is a default and
    // the one held is not. With Length first and Minutes as the default, Minutes wins; a second
    // default after it changes nothing. Vehicle routing considers only costs in units of time.
    if (serves && (!impedance || (attribute.use_by_default && !impedance->use_by_default))) impedance = &attribute;
  }
  // A network with no fitting cost leaves the impedance empty, which CheckAttributes refuses when
  // solving.
  if (impedance) settings_.impedance = impedance->name;
  if (const NetworkAttribute* hierarchy = network.HierarchyAttribute()) settings_.hierarchy.attribute = hierarchy->name;
  settings_.hierarchy.level_maxima = {network.primary_roads_up_to, network.secondary_roads_up_to};
}

}  // namespace trellion
