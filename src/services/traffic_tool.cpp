/*
 * Carries what the two traffic tools have in common: offering providers and regions, checking a
 * request and turning its outcome into messages. While parameters are edited, a derived tool's
 * UpdateParameters calls FollowProvider, which fits login and regions to a newly chosen provider.
 * On a run, Execute calls Update, which looks the provider up again, checks the regions against it
 * and hands the request to the derived RunUpdate. Both paths reach the catalogue through one
 * service object, and the derived tool's Constants decide which provider list, pending inputs and
 * failure message apply.
 */
#include "src/services/traffic_tool.h"

#include <algorithm>

namespace trellion {
namespace {

StringView GetAuthenticationType(const TrafficProvider& provider) {
  return provider.id.kind == ApiKeyProviderID ? u"APIKEY" : u"";
}

// An API key provider needs no user name, so that parameter is disabled and filled with APIKEY; it
// is a required one and would otherwise stand empty. The password is emptied for either kind,
// since it was meant for the provider chosen before.
void UpdateCredentialParameters(const TrafficProvider& provider, GPParameters& parameters) {
  const StringView kind = GetAuthenticationType(provider);
  parameters[TrafficTool::kUserName].enabled = kind.empty();
  parameters[TrafficTool::kUserName].SetText(kind);
  parameters[TrafficTool::kPassword].value->Empty();
}

// A provider without regions is left out, because no request for it could pass ValidateRegions.
// The first one offered becomes the choice.
void FillProviderDomain(const std::vector<TrafficProvider>& providers, GPParameter& choice) {
  for (const TrafficProvider& provider : providers)
    if (!provider.regions.empty()) choice.domain.keywords.push_back(provider.id.name);
  if (!choice.domain.keywords.empty()) choice.SetText(choice.domain.keywords.front());
}

/// Offers the names in order, and with `reset` chooses them all.
void GetSortedNameList(GPParameter& regions, StringArray names, bool reset) {
  // Sorts a copy, so the provider's own list keeps its order.
  SortNames(names);
  regions.domain.keywords = names;
  if (reset) regions.SetItems(names);
}

StringArray GetRequestedRegions(const GPParameter& regions) {
  StringArray names;
  if (const auto list = As<IGPMultiValue>(regions.value))
    for (const ComPtr<IGPValue>& value : list->Values()) names.push_back(value->GetAsText());
  return names;
}

// Selects all regions again unless some were given along with the provider.
void UpdateRegionParameter(const TrafficProvider& provider, bool inputs_pending, GPParameter& regions) {
  GetSortedNameList(regions, provider.regions, !inputs_pending || GetRequestedRegions(regions).empty());
}

// The result is optional because 0 is a valid index.
std::optional<std::size_t> FindRegionIndex(StringView name, const StringArray& offered) {
  for (std::size_t index = 0; index < offered.size(); ++index)
    if (EqualsIgnoringCase(offered[index], name)) return index;
  return std::nullopt;
}

/// What is wrong with the request; empty when nothing is.
String CheckRequestedRegions(const StringArray& offered, const StringArray& requested) {
  // Unknown names are gathered so that one message shows them all: with only North offered, a
  // request for Nort and Suth reports "Nort | Suth". An empty name ends the check at once, and an
  // empty request passes here but is refused by ValidateRegions.
  StringArray invalid;
  for (const String& name : requested) {
    if (name.empty()) return LoadText(text::kEmptyRegions);
    if (!FindRegionIndex(name, offered)) invalid.push_back(name);
  }
  return invalid.empty() ? String() : Format(text::kInvalidRegions, Join(invalid, u" | "));
}

}  // namespace

// Clears `regions` first, so it must not be the same array as either input. Matching ignores case
// and yields the offered spelling: north becomes North. A name requested twice comes out twice.
HRESULT ValidateRegions(const StringArray& requested, const StringArray& offered, StringArray* regions) {
  regions->clear();
  if (const String problem = CheckRequestedRegions(offered, requested); !problem.empty())
    return Failure(E_FAIL, problem);
  // The check above found an index for each of these names, so the optional holds a value.
  for (const String& name : requested) regions->push_back(offered[*FindRegionIndex(name, offered)]);
  return regions->empty() ? E_FAIL : S_OK;
}

// Keeps a reference to `constants`, which must outlive the tool; both derived tools pass a static
// member.
TrafficTool::TrafficTool(IUnknown* outer, const ClassIdentity& identity, const Constants& constants)
    : GPTQFunctionBase(outer, identity, constants.tool_name, constants.rows, Generation::Newer),
      constants_(constants) {}

HRESULT TrafficTool::get_ParameterList(GPParameters* parameters) {
  if (!parameters) return E_POINTER;
  std::vector<TrafficProvider> providers;
  // Comes before the base call, so a catalogue that fails leaves the caller's list untouched.
  RETURN_IF_FAILED(ListProviders(&providers));
  RETURN_IF_FAILED(GPTQFunctionBase::get_ParameterList(parameters));
  FillProviderDomain(providers, (*parameters)[kProvider]);
  return S_OK;
}

HRESULT TrafficTool::UpdateMessages(GPParameters& parameters, IGPEnvironmentManager&, IGPMessages& messages) {
  // That a value is required is no help to someone who has none to choose from.
  if (parameters[kProvider].IsEmpty() && parameters[kProvider].domain.keywords.empty())
    messages.SetBadParameter(kProvider, message::kNoTrafficProviders);
  return S_OK;
}

HRESULT TrafficTool::Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager&,
                             IGPMessages& messages) {
  // Cleared before anything can fail, so that a return without success leaves it false.
  parameters[constants_.succeeded].SetFlag(false);
  const HRESULT result = Update(parameters, cancel, messages);
  if (SUCCEEDED(result)) {
    parameters[constants_.succeeded].SetFlag(true);
    return S_OK;
  }
  // Scheduled callers go on after these two, and look at update_succeeded.
  if (result == traffic_error::kLoginRefused || result == traffic_error::kDownloadFailed) {
    messages.AddError(result == traffic_error::kLoginRefused ? message::kTrafficLoginRefused
                                                             : message::kTrafficDownloadFailed);
    return S_OK;
  }
  // A cancel leaves the earlier data as it was, and is no fault of the provider or the output.
  if (result == E_ABORT) return ReportCancelled(messages);
  // E_FAIL is what the checks here return with a text of their own, which is shown as a warning
  // ahead of the tool's error. Other codes go to Fail.
  if (result != E_FAIL) return Fail(result, messages, constants_.failure);
  if (const String reason = TakeErrorInfo(result); !reason.empty()) messages.AddText(reason, Severity::Warning);
  messages.AddError(constants_.failure);
  return result;
}

HRESULT TrafficTool::Update(GPParameters& parameters, ITrackCancel* cancel, IGPMessages& messages) {
  TrafficProvider provider;
  RETURN_IF_FAILED(FindNamedProvider(parameters, &provider));
  TrafficRequest request{
      provider.id, {parameters[kUserName].Text(), parameters[kPassword].Get<IGPPassword>().value_or(u"")}, {}};
  // Fills the regions that the request was built without, so RunUpdate receives only names the
  // provider offers.
  RETURN_IF_FAILED(ValidateRegions(GetRequestedRegions(parameters[kRegions]), provider.regions, &request.regions));
  return RunUpdate(request, parameters, cancel, messages);
}

HRESULT TrafficTool::ListProviders(std::vector<TrafficProvider>* providers) {
  ComPtr<ITrafficProviderCatalog> catalog;
  RETURN_IF_FAILED(GetTrafficService(&catalog));
  return (catalog.Get()->*constants_.list_providers)(providers);
}

// Asks the catalogue anew on each call, and sets `provider` only on a match.
HRESULT TrafficTool::FindNamedProvider(const GPParameters& parameters, TrafficProvider* provider) {
  std::vector<TrafficProvider> providers;
  RETURN_IF_FAILED(ListProviders(&providers));
  for (const TrafficProvider& each : providers)
    if (parameters[kProvider].Is(each.id.name)) return Return(provider, each);
  return Failure(E_FAIL,
                 Format(u"The catalogue of traffic providers does not list \"%s\".", parameters[kProvider].Text()));
}

bool TrafficTool::HasUnvalidatedInputs(const GPParameters& parameters) const {
  return std::ranges::any_of(constants_.inputs, [&](std::int32_t index) { return !parameters[index].validated; });
}

// Someone who changes only the provider leaves the other inputs validated, so login and regions
// are reset. A call that hands over everything at once has inputs pending, so its login and any
// regions are kept. An unknown provider is then passed over here, as Execute looks it up again and
// reports it.
HRESULT TrafficTool::FollowProvider(GPParameters& parameters) {
  if (parameters[kProvider].IsEmpty() || parameters[kProvider].validated) return S_OK;
  const bool inputs_pending = HasUnvalidatedInputs(parameters);
  TrafficProvider provider;
  if (const HRESULT found = FindNamedProvider(parameters, &provider); FAILED(found))
    return inputs_pending ? S_OK : found;

  if (!inputs_pending) UpdateCredentialParameters(provider, parameters);
  UpdateRegionParameter(provider, inputs_pending, parameters[kRegions]);
  return S_OK;
}

}  // namespace trellion
