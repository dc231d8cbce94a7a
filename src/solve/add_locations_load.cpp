/*
 * Carries out one load of rows into a class of an analysis layer. Execute builds a Load, and its
 * Run opens both tables, prepares a locator, and then clears, reads and writes within one edit.
 * The steps hand on their results through the members, above all options_, which the class loader
 * receives, and counts_, which it fills for the closing messages. Deleting the old rows belongs to
 * the same edit as adding the new, so nothing is settled until the edit is saved. The context
 * takes over the search settings last.
 */
#include <utility>

#include "host/api/catalog.h"
#include "platform/scope_exit.h"
#include "src/framework/edit_guards.h"
#include "src/framework/search_criteria.h"
#include "src/framework/shared_checks.h"
#include "src/resources/framework_texts.h"
#include "src/solve/add_locations.h"
#include "src/solve/locating.h"
#include "src/solve/location_mappings.h"

namespace trellion {
namespace {

constexpr double kDefaultBearingTolerance = 30;

// Truncating is tried first. Where the table refuses it, the rows are deleted with an empty
// filter, and that second result is the one that counts.
HRESULT DeleteAllLocations(ITable& table) { return SUCCEEDED(table.Truncate()) ? S_OK : table.DeleteRows({}); }

}  // namespace

/// One run. Each step reports its own failure.
class GPTQAddLocations::Load {
 public:
  Load(GPTQAddLocations& tool, GPParameters& parameters, ITrackCancel* cancel, IGPMessages& messages)
      : tool_(tool), parameters_(parameters), cancel_(cancel), messages_(messages) {}

  HRESULT Run() {
    RETURN_IF_FAILED(tool_.OpenAnalysis(parameters_, messages_, &analysis_));
    RETURN_IF_FAILED(Reported(OpenBothEnds()));
    RETURN_IF_FAILED(PrepareLocator());
    // Takes the location field mappings out of the list for the time of the load and puts them
    // back on every way out. PrepareLocator must run before, as it reads them, and PrepareOptions
    // after, as it copies what remains for the loader.
    const ScopeExit restore(
        [this, taken = TakeLocationFieldMappings(*mappings_)] { RestoreLocationFieldMappings(taken, *mappings_); });
    PrepareOptions();

    BulkEdit edits;
    if (const HRESULT started = edits.Start(*target_); FAILED(started))
      return tool_.FailToStartEditing(Failure(E_FAIL, TakeErrorInfo(started)), messages_);
    // An append switch without a value counts as on, so existing rows are removed only when it is
    // expressly off.
    if (!parameters_[kAppend].Flag(true)) RETURN_IF_FAILED(Clear());
    ComPtr<ICursor> rows;
    RETURN_IF_FAILED(OpenRows(&rows));
    RETURN_IF_FAILED(LoadRows(*rows));

    if (const HRESULT saved = edits.Save(); FAILED(saved))
      return tool_.Fail(saved, messages_, message::kCannotSaveEdits);
    // Only once it is true: a run that fails keeps the rows that were there.
    if (!parameters_[kAppend].Flag(true)) messages_.AddText(LoadText(text::kLocationsRemoved));
    ReportChangedValues(counts_, messages_);
    ReportLocatedCount(counts_.located, counts_.read, counts_.unlocated, messages_);
    // Only now, since the next load starts from these settings.
    if (search_) analysis_.context->Locator() = *search_;
    return S_OK;
  }

 private:
  HRESULT Reported(HRESULT result) { return tool_.ReportError(result, messages_); }

  HRESULT OpenBothEnds() {
    INetworkContext& context = *analysis_.context;
    RETURN_IF_FAILED(Query(parameters_[kOutput].value, &output_layer_));
    RETURN_IF_FAILED(Query(parameters_[kMappings].value, &mappings_));
    RETURN_IF_FAILED(context.OpenClass(parameters_[kSubLayer].Text(), &target_));
    RETURN_IF_FAILED(tool_.GPUtilities().DecodeTableView(*parameters_[kInput].value, &input_));
    if (const auto features = As<IFeatureClass>(input_))
      RETURN_IF_FAILED(CheckLocationGeometryAgainstNetwork(features.Get(), context.NetworkElement().Get(),
                                                           context.Network().Get(), &messages_));
    // A class that is loaded from itself must be read before it is cleared.
    if (input_->CatalogPath() != target_->CatalogPath()) return S_OK;
    // The local pointer keeps the table open during the copy, while input_ is free to receive the
    // record set. From here on input_ no longer depends on the class that Clear empties.
    const ComPtr<ITable> same = std::move(input_);
    return CopyToRecordSet(*same, {}, &input_);
  }

  // Any problem with the location field mappings ends the run here, whatever severity the check
  // gave it. For a routing service the method succeeds without a locator in options_.
  HRESULT PrepareLocator() {
    auto [uses_location_fields, problem] = CheckLocationFieldMappings(*mappings_, parameters_[kSubLayer].Text());
    if (!problem.IsEmpty()) {
      problem.severity = Severity::Error;
      messages_.Add(problem);
      return E_FAIL;
    }
    // A routing service places the rows itself, when it solves.
    if (IsRoutingService(analysis_.context->NetworkElement().Get())) return S_OK;
    const ComPtr<INetworkDataset> network = analysis_.context->Network();
    if (!network) return tool_.Fail(E_FAIL, messages_, message::kCannotOpenAnalysis);
    return uses_location_fields ? LocateByFields(*network) : LocateByShapes(*network);
  }

  HRESULT LocateByFields(INetworkDataset& network) {
    const HRESULT named = CreateLocationFieldsAgent(*mappings_, &options_.location_fields.emplace());
    if (FAILED(named)) return tool_.Fail(named, messages_, message::kCannotUseLocationFields);
    // The fields already say where a row lies, so the locator gets no agents and no search
    // distance. search_ stays empty, and so Run leaves the context's settings as they are.
    const LocatorSettings no_search{.agents = {}, .max_search_tolerance = 0, .find_closest = false};
    return Reported(OpenLocator(network, no_search, nullptr, &options_.locator));
  }

  HRESULT LocateByShapes(INetworkDataset& network) {
    INetworkContext& context = *analysis_.context;
    ComPtr<IArray> agents;
    ComPtr<IGPLinearUnit> radius;
    RETURN_IF_FAILED(Reported(output_layer_->get_LocatorFeatureAgents(&agents)));
    RETURN_IF_FAILED(Reported(output_layer_->get_SearchRadius(&radius)));

    // Starts from a copy of the context's settings. The changes below stay in the copy, and Run
    // writes it back only after the edit is saved.
    LocatorSettings& search = search_.emplace(context.Locator());
    search.agents = AgentsOf(agents.Get());
    const HRESULT applied =
        tool_.CreateLocatorFromAgents(parameters_, *context.NetworkElement(), search.agents, messages_);
    if (FAILED(applied)) return tool_.Fail(applied, messages_, message::kCannotMakeLocator);
    RETURN_IF_FAILED(Reported(output_layer_->putref_LocatorFeatureAgents(MakeAgentArray(search.agents).Get())));

    if (radius) {
      const auto [farthest, units] = radius->Value();
      // A distance for the first try means nothing in other units: 50 meters must not be read as
      // 50 feet. It is therefore replaced by the default for the new units. Zero is the same in
      // all units and stays.
      if (units != search.tolerance_units && search.search_tolerance != 0)
        search.search_tolerance = GetDefaultSearchTolerance(ToleranceKind::FirstTry, units);
      search.max_search_tolerance = farthest;
      search.tolerance_units = units;
    }
    search.find_closest = parameters_[kMatchType].Flag(true);
    search.exclude_restricted = parameters_[kExcludeRestricted].Flag(true);
    // The default tolerance is set only if the input has both fields, the bearing and its
    // tolerance.
    if (input_->FindField(u"Bearing") != kNoField && input_->FindField(u"BearingTol") != kNoField)
      options_.default_bearing_tolerance = kDefaultBearingTolerance;
    return ReportLocatorFailure(tool_, OpenLocator(network, search, &context.Solver()->Settings(), &options_.locator),
                                GPTQAddLocations::kQueries, messages_);
  }

  void PrepareOptions() {
    options_.mappings = mappings_->Entries();
    // With snapping off, snap_offset keeps its initial state. With snapping on and no readable
    // offset, it becomes zero meters.
    if (parameters_[kSnap].Flag())
      options_.snap_offset = parameters_[kSnapOffset].LinearUnit().value_or(Distance{0, LinearUnits::Meters});
  }

  HRESULT Clear() {
    const HRESULT cleared = DeleteAllLocations(*target_);
    return FAILED(cleared) ? tool_.Fail(cleared, messages_, message::kCannotClearLocations) : S_OK;
  }

  HRESULT OpenRows(ComPtr<ICursor>* rows) {
    QueryFilter filter;
    if (const String field = parameters_[kSortField].Text(); !field.empty()) {
      messages_.AddText(Format(text::kSortingOnField, field));
      // Checked here so that a missing field is named in the message, before a cursor is opened
      // with it.
      if (input_->FindField(field) == kNoField) return tool_.Fail(E_FAIL, messages_, message::kNoSortField, {field});
      filter.order_by = {{field}};
    }
    RETURN_IF_FAILED(Reported(OpenInputRowCursor(*input_, filter, Recycling::On, rows, &options_.expected_rows)));
    // Sorting can take long before the first row arrives, so a cancel during that time is noticed
    // here. Unsorted rows go straight on to the loader.
    return !filter.order_by.empty() && IsCancelled(cancel_) ? Cancelled() : S_OK;
  }

  HRESULT LoadRows(ICursor& rows) {
    ComPtr<IClassLoader> loader;
    RETURN_IF_FAILED(Reported(Create(clsid::kClassLoader, &loader)));
    const HRESULT loaded =
        loader->Load(*analysis_.context, parameters_[kSubLayer].Text(), rows, options_, cancel_, &counts_);
    // An abort is told as a cancel and not as a failed load. Run then returns before Save, as it
    // does for any other failure.
    if (loaded == E_ABORT) return Cancelled();
    return FAILED(loaded) ? tool_.Fail(loaded, messages_, message::kCannotLoadLocations) : S_OK;
  }

  HRESULT Cancelled() {
    messages_.AddAbort(LoadText(text::kCancelled));
    return E_ABORT;
  }

  GPTQAddLocations& tool_;
  GPParameters& parameters_;
  // Handed to the loader, and asked directly after a sort.
  ITrackCancel* cancel_;
  IGPMessages& messages_;

  Analysis analysis_;
  ComPtr<IGPTQLayer2> output_layer_;
  ComPtr<IGPClassFieldMappings> mappings_;
  // The user's table, or a copy of it when the class is loaded from itself.
  ComPtr<ITable> input_;
  ComPtr<ITable> target_;
  std::optional<LocatorSettings> search_;  ///< Only when rows are located by their shapes.
  // Filled step by step: the locator or the location fields by PrepareLocator, the mappings and
  // the offset by PrepareOptions, the expected number of rows by OpenRows.
  LoadOptions options_;
  LoadCounts counts_;
};

HRESULT GPTQAddLocations::Execute(GPParameters& parameters, ITrackCancel* cancel,
                                  IGPEnvironmentManager& /*environment*/, IGPMessages& messages) {
  return Load(*this, parameters, cancel, messages).Run();
}

}  // namespace trellion
