/*
 * Gives the solver objects their common options, travel mode, loading and solving. Three things
 * come into being in turn: the concrete class's `solver_`, then `element_`, then `context_`.
 * Options held by the solver need the first; those of the locator and the search queries need the
 * context, because the locator settings belong to it. A solve works on the context that
 * LoadClassFromValue fills, and passes that same context on to the result.
 */
#include "src/solve/objects/solver_base.h"

#include <algorithm>

#include "host/api/json.h"
#include "src/framework/row_copy.h"
#include "src/framework/search_criteria.h"

namespace trellion {

HRESULT GPTQSolverBase::get_IgnoreInvalidLocations(bool* ignore) {
  return GetSetting(Settings(), &SolverSettings::ignore_invalid_locations, ignore);
}

HRESULT GPTQSolverBase::put_IgnoreInvalidLocations(bool ignore) {
  return PutSetting(Settings(), &SolverSettings::ignore_invalid_locations, ignore);
}

HRESULT GPTQSolverBase::get_ExcludeRestrictedElements(bool* exclude) {
  return GetSetting(Locator(), &LocatorSettings::exclude_restricted, exclude);
}

HRESULT GPTQSolverBase::put_ExcludeRestrictedElements(bool exclude) {
  return PutSetting(Locator(), &LocatorSettings::exclude_restricted, exclude);
}

HRESULT GPTQSolverBase::DatasetCall(ComPtr<IDataElement>* element) {
  if (!element) return E_POINTER;
  return network_ && gp_utilities_ ? gp_utilities_->MakeDataElement(*network_, element) : E_UNEXPECTED;
}

HRESULT GPTQSolverBase::get_Overrides(String* json) {
  // Empties the output first, so a caller that goes on after a failure sees no old text.
  RETURN_IF_FAILED(Return(json, String()));
  const auto writer = Create<IJSONObjectRead>(clsid::kJSONObject);
  return solver_ && writer ? Return(json, writer->ToText(Settings()->overrides.Get())) : E_UNEXPECTED;
}

HRESULT GPTQSolverBase::put_Overrides(StringView json) {
  const auto reader = Create<IJSONObjectRead>(clsid::kJSONObject);
  if (!solver_ || !reader) return E_UNEXPECTED;
  // The old overrides go in any case. Text that does not parse is no error for the caller, so the
  // error information is cleared as well.
  Settings()->overrides = nullptr;
  if (FAILED(reader->Parse(json, &Settings()->overrides))) ClearErrorInfo();
  return S_OK;
}

HRESULT GPTQSolverBase::get_SearchQuery(ComPtr<IGPValueTable>* queries) {
  if (!queries) return E_POINTER;
  if (!context_) return E_UNEXPECTED;
  ComPtr<IGPValueTable> table;
  RETURN_IF_FAILED(Create(clsid::kGPValueTable, &table));
  const auto text_type = Create<IGPDataType>(clsid::kGPStringType);
  table->AddDataType(text_type);
  table->AddDataType(text_type);
  ToolContext helpers;
  RETURN_IF_FAILED(FillSearchQueryValue(helpers, *element_, *table, Locator()->agents));
  return Return(queries, table);
}

HRESULT GPTQSolverBase::put_SearchQuery(IGPValueTable* queries) {
  if (!queries) return E_INVALIDARG;
  if (!context_) return E_UNEXPECTED;
  ToolContext helpers;
  std::vector<NamedAgent> sources;
  RETURN_IF_FAILED(ListLocatableSources(helpers, *element_, Locator()->agents, &sources));
  for (const IGPValueTable::Row& row : queries->Rows()) {
    if (row.size() < 2) return E_INVALIDARG;
    const String name = row[0]->GetAsText();
    const auto source =
        std::ranges::find_if(sources, [&](const auto& each) { return EqualsIgnoringCase(each.name, name); });
    if (source == sources.end()) return Failure(E_INVALIDARG, Concat(u"There is no source \"", name, u"\"."));
    // The place in `sources` serves as the index into the agents, so ListLocatableSources must
    // list them in the agents' order: a name found third changes agents[2]. The queries of rows
    // above a refused one have already been stored.
    Locator()->agents[static_cast<std::size_t>(source - sources.begin())].query = row[1]->GetAsText();
  }
  return S_OK;
}

HRESULT GPTQSolverBase::get_SearchTolerance(double* tolerance) {
  return GetSetting(Locator(), &LocatorSettings::max_search_tolerance, tolerance);
}

HRESULT GPTQSolverBase::put_SearchTolerance(double tolerance) {
  return PutSetting(Locator(), &LocatorSettings::max_search_tolerance, tolerance);
}

HRESULT GPTQSolverBase::get_SearchToleranceUnits(LinearUnits* units) {
  return GetSetting(Locator(), &LocatorSettings::tolerance_units, units);
}

HRESULT GPTQSolverBase::put_SearchToleranceUnits(LinearUnits units) {
  if (context_ && !IsDistanceCode(units)) return E_INVALIDARG;
  return PutSetting(Locator(), &LocatorSettings::tolerance_units, units);
}

HRESULT GPTQSolverBase::get_TimeOfDay(Date* time) {
  RETURN_IF_FAILED(Return(time, Date{}));
  // A missing solver gives S_FALSE with a default time here and no failure, unlike the UTC flag
  // below.
  return solver_ ? Return(time, Settings()->time.time_of_day) : S_FALSE;
}

HRESULT GPTQSolverBase::put_TimeOfDay(Date time) {
  if (!solver_) return S_FALSE;
  Settings()->time.time_of_day = time;
  return S_OK;
}

HRESULT GPTQSolverBase::get_TimeOfDayIsUTC(std::int32_t* is_utc) {
  if (!is_utc) return E_POINTER;
  return solver_ ? Return(is_utc, Settings()->time.is_utc ? 1 : 0) : E_UNEXPECTED;
}

HRESULT GPTQSolverBase::put_TimeOfDayIsUTC(std::int32_t is_utc) {
  if (!solver_) return E_UNEXPECTED;
  // The flag is a number at the interface, and anything but 0 and 1 is refused instead of being
  // read as true.
  if (is_utc != 0 && is_utc != 1) return E_INVALIDARG;
  Settings()->time.is_utc = is_utc == 1;
  return S_OK;
}

HRESULT GPTQSolverBase::get_TravelMode(ComPtr<ITravelMode>* mode) {
  RETURN_IF_FAILED(Return(mode, travel_mode_));
  return travel_mode_ ? S_OK : S_FALSE;
}

// Null is accepted: a solve then takes the solver's settings as they stand, without applying a
// mode.
HRESULT GPTQSolverBase::putref_TravelMode(ITravelMode* mode) {
  travel_mode_ = mode;
  return S_OK;
}

HRESULT GPTQSolverBase::put_TravelModeName(StringView name) {
  if (name.empty()) return E_INVALIDARG;
  // A name that the network knows wins; only other text is read as the description of a mode.
  if (SUCCEEDED(SelectTravelModeByName(name))) return S_OK;
  const ComPtr<ITravelMode> described = MakeTravelMode({});
  if (!described || FAILED(described->FromText(name)))
    return Failure(E_INVALIDARG, Concat(u"\"", name, u"\" neither names nor describes a travel mode."));
  return putref_TravelMode(described.Get());
}

HRESULT GPTQSolverBase::Initialize(IUnknown* network_dataset) {
  network_ = As<INetworkDataset>(network_dataset);
  if (!network_) return E_INVALIDARG;
  // Must go before `element_` changes, since a context implies the element it was made from. A
  // mode chosen earlier is dropped as well, so choose it after Initialize.
  context_ = nullptr;
  travel_mode_ = nullptr;
  element_ = network_->Element();
  if (!element_ || !solver_) return E_UNEXPECTED;

  const NetworkDefinition& network = element_->Definition();
  // Takes the network's default mode, or else its first. A network without modes leaves
  // `travel_mode_` null, and a solve then applies none.
  if (FAILED(SelectTravelModeByName(network.default_travel_mode)) && !network.travel_modes.empty())
    travel_mode_ = MakeTravelMode(network.travel_modes.front());
  RETURN_IF_FAILED(solver_->CreateContext(*element_, solver_->DisplayName(), &context_));
  context_->Bind(*network_);
  return S_OK;
}

HRESULT GPTQSolverBase::SelectTravelModeByName(StringView name) {
  const TravelMode* mode = element_ ? element_->Definition().FindTravelMode(name) : nullptr;
  // putref_TravelMode takes its own reference before the temporary one ends with this statement.
  return mode ? putref_TravelMode(MakeTravelMode(*mode).Get()) : E_INVALIDARG;
}

HRESULT GPTQSolverBase::LoadClassFromValue(StringView class_name, IUnknown* value) {
  const auto rows = As<IGPValue>(value);
  if (class_name.empty() || !rows) return E_INVALIDARG;
  ComPtr<ITable> target;
  if (!context_ || !gp_utilities_ || FAILED(context_->OpenClass(class_name, &target))) return E_UNEXPECTED;
  ComPtr<ITable> source;
  RETURN_IF_FAILED(gp_utilities_->DecodeTableView(*rows, &source));
  return source ? CopyRowsThroughBuffer(target.Get(), source.Get()) : E_UNEXPECTED;
}

HRESULT GPTQSolverBase::SolveIntoResult(IGPTQSolverResult* result) {
  if (!result) return E_INVALIDARG;
  // A mode that cannot be applied fails the call and leaves the result unfilled. It has to be
  // applied before the solve, which would otherwise run with the settings from before.
  if (travel_mode_) RETURN_IF_FAILED(solver_->ApplyTravelMode(context_.Get(), travel_mode_->Mode()));
  const ComPtr<IGPMessages> messages = CreateMessages();
  bool partial = false;
  // From here on a failed solve goes into the result, with its text as an error message, and not
  // to the caller. Whether the solve was partial is stored apart from whether it succeeded.
  const HRESULT solved = solver_->Solve(*context_, messages.Get(), nullptr, &partial);
  if (FAILED(solved) && messages) messages->AddText(DescribeFailure(solved), Severity::Error);

  result->put_ResultData(context_.Get());
  result->put_IsPartial(partial);
  result->put_Succeeded(SUCCEEDED(solved));
  return result->putref_Messages(messages.Get());
}

}  // namespace trellion
