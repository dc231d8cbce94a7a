/*
 * Keeps the parameters of the vehicle routing tool in step while the user edits them: choices read
 * from the network, default texts and output paths. UpdateParameters drives it: it resolves the
 * network once and hands it to the helpers, which write into the shared parameters by index. What
 * depends on the network is offered anew when the network parameter was altered, and dropped when
 * there is no network. The travel mode's altered state is taken before that, since both the
 * network step and the step after it decide by it.
 */
#include <string>

#include "host/api/catalog.h"
#include "platform/files.h"
#include "src/framework/attribute_parameter_table.h"
#include "src/framework/common_solver_parameters.h"
#include "src/framework/directions_settings.h"
#include "src/framework/network_attributes.h"
#include "src/framework/search_criteria.h"
#include "src/services/vehicle_routing/parameters.h"
#include "src/services/vehicle_routing/tool.h"
#include "trellion/utilities.h"

namespace trellion {
namespace {

using namespace vehicle_routing;

void EnableCustomSettings(GPParameters& parameters) {
  EnableCustomTravelModeParameters(parameters, kTravelMode,
                                   {kUTurns, kTimeAttribute, kDistanceAttribute, kUseHierarchy, kRestrictions,
                                    kAttributeParameters, kSimplificationTolerance});
}

// Without a network there is nothing to choose from, so the lists go together with the chosen
// texts; a text left behind would name an attribute of the earlier network.
void ForgetNetwork(GPParameters& parameters) {
  for (const Parameter index : {kTimeAttribute, kDistanceAttribute, kRestrictions, kTravelMode}) {
    parameters[index].domain.keywords.clear();
    parameters[index].SetText({});
  }
  parameters[kWhereClauses].SetText({});
}

void OfferCostAttributes(GPParameter& parameter, const NetworkDefinition& network, UnitKind units) {
  parameter.domain.keywords = GetNetworkAttributeNameList(network, AttributeUsage::Cost, units);
  // The list above is replaced in either case, but the default goes in only where the parameter
  // was not altered.
  if (!parameter.TakeAltered()) parameter.SetText(ChooseDefaultImpedanceAttribute(network, units));
}

/// What the user has chosen stays.
void OfferTravelSettings(GPParameters& parameters, const NetworkDefinition& network, bool mode_altered) {
  OfferCostAttributes(parameters[kTimeAttribute], network, UnitKind::Time);
  OfferCostAttributes(parameters[kDistanceAttribute], network, UnitKind::Distance);

  GPParameter& restrictions = parameters[kRestrictions];
  restrictions.domain.keywords = GetNetworkAttributeNameList(network, AttributeUsage::Restriction);
  if (!restrictions.TakeAltered()) restrictions.SetItems(GetDefaultRestrictionAttributes(network));

  GPParameter& mode = parameters[kTravelMode];
  // The domain of the time attribute goes into this call, so OfferCostAttributes has to fill it
  // first.
  mode.domain.keywords = GetTravelModeNameList(network, &parameters[kTimeAttribute].domain, /*add_custom=*/true);
  // A mode that the user did not pick falls back to custom. For an altered mode UpdateParameters
  // calls EnableCustomSettings itself, once the network has been followed.
  if (!mode_altered) {
    mode.SetText(kCustomTravelMode);
    EnableCustomSettings(parameters);
  }
  UpdateHierarchyParameter(parameters[kUseHierarchy], network, !parameters[kUseHierarchy].TakeAltered());
}

HRESULT OfferSources(GPTQFunctionBase& tool, IDENetworkDataset& network, GPParameter& where_clauses) {
  ComPtr<IArray> agents;
  RETURN_IF_FAILED(tool.Utilities()->CreateLocatorFeatureAgents(&network, /*by_subtype=*/true, &agents));
  const auto table = As<IGPValueTable>(where_clauses.value);
  return table ? FillSearchQueryValue(tool.Context(), network, *table, AgentsOf(agents.Get())) : E_POINTER;
}

HRESULT FollowNetwork(GPTQFunctionBase& tool, GPParameters& parameters, IDENetworkDataset* network, bool mode_altered) {
  if (!network) {
    ForgetNetwork(parameters);
  } else if (!parameters[kNetwork].validated) {
    OfferTravelSettings(parameters, network->Definition(), mode_altered);
    RETURN_IF_FAILED(OfferSources(tool, *network, parameters[kWhereClauses]));
  }
  // TakeAltered stands first so that it is called without a network too. An edited table stays as
  // long as there is a network; otherwise it is filled again, from a null network if need be.
  if (parameters[kAttributeParameters].TakeAltered() && network) return S_OK;
  return FillAttributeParameterValuesTable(parameters[kAttributeParameters].value.Get(), network);
}

void OfferDirections(GPParameters& parameters, const NetworkDefinition& network) {
  GPParameter& language = parameters[kDirectionsLanguage];
  GPParameter& style = parameters[kDirectionsStyle];
  DirectionsSettings defaults;
  if (FAILED(SetupDirectionsParameterDomains(nullptr, network, language, style, &defaults))) return;
  if (language.IsEmpty()) language.SetText(defaults.language);
  // A language that the network does not list joins the choices. This follows the default, so that
  // a default missing from the list is added as well.
  if (!language.domain.FindKeyword(language.Text())) language.domain.keywords.push_back(language.Text());
  if (style.IsEmpty()) style.SetText(defaults.style_name);
}

// Fills an empty workspace before the loop, because the path of an output is joined from workspace
// and name. A name that is not plain gets an empty catalog path.
HRESULT PlaceOutputs(GPParameters& parameters) {
  GPParameter& workspace = parameters[kOutputWorkspace];
  if (workspace.IsEmpty()) workspace.SetText(kMemoryWorkspace);
  for (const Output& output : kOutputs) {
    GPParameter& name = parameters[output.name];
    if (name.IsEmpty()) name.SetText(output.default_name);
    const auto element = As<IDataElement>(parameters[output.parameter].value);
    if (!element) return E_UNEXPECTED;
    element->SetCatalogPath(IsPlainName(name.Text()) ? JoinPath(workspace.Text(), name.Text()) : String());
  }
  return S_OK;
}

String RemoveDashes(StringView text) { return ReplaceAll(text, u"-", u""); }

/// Empty without a scratch workspace on disk.
String MakeDefaultRouteDataPath(IGPEnvironmentManager& environment) {
  const String scratch = environment.GetScratchWorkspace();
  if (scratch.empty() || scratch == kMemoryWorkspace) return {};
  // A zip file cannot lie inside a geodatabase, so it goes beside it: for D:/work/scratch.gdb the
  // folder is D:/work. The GUID without dashes and braces leaves 32 digits, which keep the names
  // of two runs apart.
  const bool is_geodatabase = ToLower(scratch).find(u".gdb") != String::npos;
  String digits = RemoveDashes(ToLower(ToString(NewGuid())));
  std::erase_if(digits, [](char16_t c) { return c == u'{' || c == u'}'; });
  // The last number would tell the network, but data elements carry none.
  return JoinPath(is_geodatabase ? ParentPath(scratch) : scratch, Concat(u"_ksv_rd", digits, u"_0.zip"));
}

}  // namespace

HRESULT GPTQVehicleRoutingProblem::UpdateParameters(GPParameters& parameters, IGPEnvironmentManager& environment) {
  RETURN_IF_FAILED(RefreshInputSchemas(parameters));

  // What is wrong with the network is for UpdateMessages to tell.
  ComPtr<IDENetworkDataset> network;
  message::Code ignored = message::kNone;
  if (FAILED(Utilities()->GetNetworkDatasetFromValue(parameters[kNetwork].value.Get(), &network, &ignored)))
    ClearErrorInfo();

  const bool mode_altered = parameters[kTravelMode].TakeAltered();
  if (parameters[kNetwork].TakeAltered())
    RETURN_IF_FAILED(FollowNetwork(*this, parameters, network.Get(), mode_altered));
  if (mode_altered) EnableCustomSettings(parameters);
  if (network) OfferDirections(parameters, network->Definition());
  RETURN_IF_FAILED(PlaceOutputs(parameters));

  GPParameter& route_data = parameters[kOutRouteData];
  // Switching the saving off clears the path. Switching it on fills only an empty one, so a path
  // that the user typed survives.
  if (!parameters[kSaveRouteData].Flag()) {
    route_data.SetText({});
  } else if (route_data.IsEmpty() && network) {
    route_data.SetText(MakeDefaultRouteDataPath(environment));
  }
  return S_OK;
}

}  // namespace trellion
