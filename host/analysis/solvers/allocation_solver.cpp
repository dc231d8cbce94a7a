/*
 * Chooses which facilities to open for a set of demand points and writes the choice back as rows.
 * `Solve` hands over to one `AllocationSolve`, whose `Run` turns settings and rows into an
 * `engine::AllocationProblem`, searches the network for the demand each facility reaches and lets
 * `engine::Allocate` pick. A second search writes a line per assigned pair and adds up the totals
 * of the facilities, so the lines come before the facilities are stored. Facility rows and the
 * problem's sites are numbered apart, as sites skip unusable facilities, while demand points have
 * the same numbers on both sides.
 */
#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/allocation/allocation.h"
#include "host/analysis/solvers/cancellable.h"
#include "host/analysis/solvers/plain_result.h"
#include "host/analysis/solvers/solve.h"
#include "host/analysis/solvers/trip_finder.h"
#include "host/api/solvers.h"
#include "platform/format.h"

namespace trellion {
namespace {

using Goal = engine::AllocationGoal;
using Role = engine::Site::Role;

// By the codes of `AllocationProblem`, `DecayFunction` and `FacilityRole`.
constexpr Goal kGoals[] = {Goal::LeastImpedance,         Goal::MostCoverage,    Goal::FewestSites,
                           Goal::MostAttendance,         Goal::MostMarketShare, Goal::TargetMarketShare,
                           Goal::MostCapacitatedCoverage};
constexpr engine::Decay::Kind kDecays[] = {engine::Decay::Kind::Linear, engine::Decay::Kind::Power,
                                           engine::Decay::Kind::Exponential};
// `ReadFacility` spells out these same codes when it refuses a role, so this order and that text
// must agree.
constexpr Role kRoles[] = {Role::Candidate, Role::Required, Role::Competitor};

// Looks a code up by its place in a table: in `kRoles`, 2 gives Competitor and 3 gives nothing.
template <class Value, std::size_t kCount>
std::optional<Value> ByCode(const Value (&values)[kCount], auto code) {
  // A negative code wraps to a huge index here, so the one comparison below turns it down as well.
  const auto index = static_cast<std::size_t>(code);
  return index < kCount ? std::optional(values[index]) : std::nullopt;
}

// NaN fails the comparison and infinity the second test, so both are turned down along with
// negative numbers.
bool IsAmount(double value) { return value >= 0 && std::isfinite(value); }

/// What a facility is given.
struct Load {
  bool chosen = false;
  // Counts assignments, also those of a facility that was not chosen. `WriteLines` searches again
  // from the facilities where this is above 0.
  std::int32_t demand_count = 0;
  double weight = 0;
  engine::Totals totals;
  // Each trip's totals times its assigned weight: a trip that costs 4 and carries a weight of 3
  // adds 12 here and 4 to `totals`.
  engine::Totals weighted_totals;
};

/// What the chosen facilities take of a demand point.
struct Service {
  double weight = 0;
  // Points into `allocation_.assignments`, which must stay unchanged until the demand rows are
  // stored. Null when no chosen facility serves the demand point.
  const engine::Assignment* largest = nullptr;
};

class AllocationSolve {
 public:
  AllocationSolve(const SolveRequest& request, const LocationAllocationSettings& settings)
      : request_(request), settings_(settings) {}

  HRESULT Run(SolveOutcome* outcome) {
    RETURN_IF_FAILED(lines_.Replace(request_.context, analysis_class::kAllocationLines, u"FacilityID", u"DemandID"));
    // Must come before the demand points are loaded, as `ReadDemand` copies `decay_` into each
    // demand.
    RETURN_IF_FAILED(ReadSettings());
    RETURN_IF_FAILED(SolveNetwork::Open(request_, Timing::Untimed, &network_));
    RETURN_IF_FAILED(facilities_.Load(request_, *network_, analysis_class::kFacilities, {},
                                      [this](const IRow& row, Site& site) { ReadFacility(row, site); }));
    RETURN_IF_FAILED(demands_.Load(request_, *network_, analysis_class::kDemandPoints, {},
                                   [this](const IRow& row, Site& site) { ReadDemand(row, site); }));
    RETURN_IF_FAILED(MeasureReach());
    RETURN_IF_FAILED(ChooseFacilities());
    RETURN_IF_FAILED(WriteLines());

    demands_.WarnOfUnreached(request_, u"has no facility within reach");
    RETURN_IF_FAILED(facilities_.Store([this](std::size_t index, RowEditor& row) { WriteFacility(index, row); }));
    RETURN_IF_FAILED(demands_.Store([this](std::size_t index, RowEditor& row) { WriteDemand(index, row); }));
    // Tested after both stores, so statuses and results are written to the rows even when the
    // solve then fails. A demand point that `MeasureReach` marked as unreached no longer counts as
    // usable here.
    if (allocation_.open_sites.empty() || demands_.Usable().empty()) {
      return Failure(solve_error::kNoSolution,
                     u"No candidate or required facility can serve any demand. Check the roles and the cutoffs.");
    }
    ReportOutcome();
    return Return(outcome, SolveOutcome{MakeObject<PlainResult>(), facilities_.AnyLeftOut() || demands_.AnyLeftOut()});
  }

 private:
  // For these goals the engine settles how many sites to open, so `facility_count` is neither
  // checked nor compared with the outcome.
  bool FindsCount() const { return problem_.goal == Goal::FewestSites || problem_.goal == Goal::TargetMarketShare; }
  bool HasMarket() const { return problem_.goal == Goal::MostMarketShare || problem_.goal == Goal::TargetMarketShare; }

  HRESULT ReadSettings() {
    const auto refuse = [](const String& why) { return Failure(solve_error::kInvalidInput, why); };
    const auto goal = ByCode(kGoals, settings_.problem);
    const auto decay = ByCode(kDecays, settings_.decay);
    if (!goal || !decay) return refuse(u"The problem type or the decay function is unknown.");
    problem_.goal = *goal;
    problem_.count = static_cast<std::size_t>(settings_.facility_count);
    // A percentage becomes a share: 40 is stored as 0.4, the scale of `allocation_.share`.
    problem_.target_share = settings_.target_market_share / 100;
    decay_ = {*decay, settings_.decay_parameter};

    if (!FindsCount() && settings_.facility_count < 1)
      return refuse(u"The number of facilities to find must be at least 1.");
    if (*decay != engine::Decay::Kind::Linear && !IsAmount(decay_.parameter))
      return refuse(u"The parameter of the decay function cannot be negative.");
    // The range is tested as a whole and then negated, so that NaN, which fails both comparisons,
    // is refused too.
    if (*goal == Goal::TargetMarketShare && !(problem_.target_share > 0 && problem_.target_share <= 1))
      return refuse(u"The target market share must be above 0 and at most 100 percent.");
    if (*goal == Goal::MostCapacitatedCoverage && !IsAmount(settings_.capacity))
      return refuse(u"The default capacity cannot be negative.");
    return S_OK;
  }

  // The problem has a site for each usable facility, and a demand for every demand point.

  void ReadFacility(const IRow& row, Site& site) {
    // An unusable facility adds no site, and neither does a row refused below. Site numbers
    // therefore run over the usable facilities alone.
    if (!site.IsUsable()) return;
    // A row without a role counts as 0, a candidate, and one without a weight gets an attraction
    // of 1.
    const auto role = ByCode(kRoles, row.Integer(row.Fields().Find(u"Role")).value_or(0));
    const double attraction = row.Number(row.Fields().Find(u"Weight")).value_or(1);
    const std::optional<double> capacity = row.Number(row.Fields().Find(u"Capacity"));
    const auto text = [&](StringView field) { return row.Text(row.Fields().Find(field)); };
    if (!role) {
      site.Refuse(u"Role", text(u"Role"), u"0 (candidate), 1 (required) or 2 (competitor)");
    } else if (!IsAmount(attraction)) {
      site.Refuse(u"Weight", text(u"Weight"), u"a number of 0 or more");
    } else if (!IsAmount(capacity.value_or(0))) {
      site.Refuse(u"Capacity", text(u"Capacity"), u"a number of 0 or more");
    } else {
      problem_.sites.push_back({*role, attraction, capacity.value_or(settings_.capacity)});
    }
  }

  // Adds a demand for every row, usable or not, so that demand numbers and row numbers agree. A
  // row that cannot be used gets a weight of 0 and has nothing to allocate.
  void ReadDemand(const IRow& row, Site& site) {
    const double weight = row.Number(row.Fields().Find(u"Weight")).value_or(1);
    if (site.IsUsable() && !IsAmount(weight))
      site.Refuse(u"Weight", row.Text(row.Fields().Find(u"Weight")), u"a number of 0 or more");
    // Before the push, the size of `demands` is the index of this row. The row's own cutoff goes
    // before that of the settings; without either, the demand sets no limit.
    const double cutoff =
        demands_.LimitsOf(problem_.demands.size()).cutoff.value_or(settings_.cutoff.value_or(engine::kUnreachable));
    problem_.demands.push_back({site.IsUsable() ? weight : 0, cutoff, decay_});
  }

  // Searches start at the facilities in both directions. For travel towards them it is the search
  // that is turned round, with `ToOrigin`, so the callbacks get a facility and its trips either
  // way.
  TripFinder MakeFinder(engine::Paths paths) const {
    const bool outwards = settings_.direction == TravelDirection::FromFacilities;
    return {*network_,
            facilities_,
            demands_,
            {outwards ? engine::Travel::FromOrigin : engine::Travel::ToOrigin, settings_.cutoff, {}, paths}};
  }

  // Turns a facility index into a site number by binary search, so `facility_of_site_` must be
  // ascending. With usable facilities 0, 2 and 5, facility 5 is site 2. The facility must be in
  // the list, as for any other index the result is the place of the next one.
  std::size_t SiteOf(std::size_t facility) const {
    return static_cast<std::size_t>(std::ranges::lower_bound(facility_of_site_, facility) - facility_of_site_.begin());
  }

  // Fills in the reach of each site and marks the demand points that none of them reaches. The
  // list of usable facilities is taken here, once loading has settled it, and has to match the
  // order in which `ReadFacility` added the sites.
  HRESULT MeasureReach() {
    facility_of_site_ = facilities_.Usable();
    std::vector<bool> in_reach(demands_.Count());
    const auto keep_costs = [&](std::size_t facility, const std::vector<engine::Trip>& trips) {
      std::vector<engine::Site::Reach>& reach = problem_.sites[SiteOf(facility)].reach;
      reach.reserve(trips.size());
      for (const engine::Trip& trip : trips) {
        // The first total is the impedance, on which the choice is based. The other costs are left
        // to `WriteLines`.
        reach.push_back({static_cast<std::uint32_t>(trip.target), trip.totals.front()});
        in_reach[trip.target] = true;
      }
      return S_OK;
    };
    RETURN_IF_FAILED(MakeFinder(engine::Paths::Omit).Run(facility_of_site_, request_.cancel, keep_costs));
    for (const std::size_t demand : demands_.Usable())
      if (!in_reach[demand]) demands_[demand].status = LocationStatus::Unreached;
    return S_OK;
  }

  // Runs the engine's choice, then turns its assignments, which name sites, into loads by facility
  // row and services by demand point.
  HRESULT ChooseFacilities() {
    const ProgressScope progress(request_.cancel, u"Choosing facilities", 1);
    RETURN_IF_FAILED(RunCancellable(request_.cancel, [this](const engine::CancelCheck& cancelled) {
      allocation_ = engine::Allocate(problem_, cancelled);
      return S_OK;
    }));

    const engine::Totals zeros(network_->CostAttributes().size());
    // Each load starts with a zero for every cost attribute, so a facility without demand still
    // has a full set of totals to store.
    loads_.assign(facilities_.Count(), {.totals = zeros, .weighted_totals = zeros});
    for (const std::size_t site : allocation_.open_sites) loads_[facility_of_site_[site]].chosen = true;
    services_.resize(demands_.Count());
    for (const engine::Assignment& assignment : allocation_.assignments) {
      Load& load = loads_[facility_of_site_[assignment.site]];
      ++load.demand_count;
      load.weight += assignment.weight;
      // A facility that was not chosen, such as a competitor, keeps its load, but what it takes is
      // no service to the demand point.
      if (!load.chosen) continue;
      Service& service = services_[assignment.demand];
      service.weight += assignment.weight;
      // On equal weights the earlier assignment stays. Weights of 3 and 5 from two chosen
      // facilities add up to 8, with the second one as `largest`.
      if (!service.largest || assignment.weight > service.largest->weight) service.largest = &assignment;
    }
    return S_OK;
  }

  /// Searching again from the few facilities in use is cheaper than keeping the totals of every pair.
  HRESULT WriteLines() {
    std::vector<std::size_t> in_use = facility_of_site_;
    // Goes by the demand count and not by `chosen`, so a competitor that takes demand gets its
    // lines too.
    std::erase_if(in_use, [this](std::size_t facility) { return loads_[facility].demand_count == 0; });
    const auto write = [this](std::size_t facility, const std::vector<engine::Trip>& trips) {
      for (const engine::Trip& trip : trips) RETURN_IF_FAILED(WriteLineIfAssigned(facility, trip));
      return S_OK;
    };
    RETURN_IF_FAILED(MakeFinder(PathsFor(settings_.line_shape)).Run(in_use, request_.cancel, write));
    return lines_.Flush();
  }

  // The search returns trips whether or not the allocation uses them, so a pair without an
  // assignment is passed over. The binary search needs the assignments ordered by demand and then
  // by site.
  HRESULT WriteLineIfAssigned(std::size_t facility, const engine::Trip& trip) {
    const auto ends = [](const engine::Assignment& one) { return std::pair(one.demand, one.site); };
    const auto found =
        std::ranges::equal_range(allocation_.assignments, std::pair(trip.target, SiteOf(facility)), {}, ends);
    if (found.empty()) return S_OK;

    const double weight = found.front().weight;
    engine::Totals weighted = trip.totals;
    for (double& total : weighted) total *= weight;
    // The facility's totals grow line by line here, so `WriteFacility` has to wait until
    // `WriteLines` is done.
    engine::Add(trip.totals, loads_[facility].totals);
    engine::Add(weighted, loads_[facility].weighted_totals);

    lines_.Describe(*network_, facilities_[facility], demands_[trip.target], trip, settings_.line_shape);
    lines_.Set(u"Weight", weight);
    lines_.SetAmounts(u"TotalWeighted_", network_->CostAttributes(), weighted);
    return lines_.Insert();
  }

  void WriteFacility(std::size_t index, RowEditor& row) const {
    const Load& load = loads_[index];
    row.Set(u"Chosen", load.chosen ? 1 : 0);
    row.Set(u"DemandCount", load.demand_count);
    row.Set(u"DemandWeight", load.weight);
    row.SetAmounts(u"Total_", network_->CostAttributes(), load.totals);
    row.SetAmounts(u"TotalWeighted_", network_->CostAttributes(), load.weighted_totals);
  }

  void WriteDemand(std::size_t index, RowEditor& row) const {
    const auto& [weight, largest] = services_[index];
    // A demand point without service gets a null, so that no facility of an earlier solve stays in
    // its row.
    row.Set(u"FacilityID", largest ? Variant(facilities_[facility_of_site_[largest->site]].id) : Variant::Null());
    row.Set(u"AllocatedWeight", weight);
  }

  void ReportOutcome() const {
    IGPMessages& messages = request_.messages;
    const std::size_t chosen = allocation_.open_sites.size();
    // Fewer come out when sites run short, and more when the required ones exceed the count:
    // asking for 2 with 3 required gives 3.
    if (!FindsCount() && chosen != problem_.count) {
      messages.AddText(Format(u"%ld facilities were chosen instead of %ld, as that many are %s.", chosen,
                              problem_.count, chosen < problem_.count ? u"available" : u"required"),
                       Severity::Warning);
    }
    if (!HasMarket()) return;
    constexpr double kRounding = 1e-9;
    // The margin keeps a share that falls short by mere rounding from being reported as a miss:
    // against a target of 0.4, a share of 0.3999999999 passes.
    const bool missed = FindsCount() && allocation_.share < problem_.target_share - kRounding;
    messages.AddText(Format(u"The chosen facilities win %.2f percent of the market%s.", 100 * allocation_.share,
                            missed ? u"; no choice reaches the target" : u""),
                     missed ? Severity::Warning : Severity::Info);
  }

  // Request and settings are held by reference, so both must outlive the solve, as they do in
  // `Solve`.
  const SolveRequest& request_;
  const LocationAllocationSettings& settings_;
  std::shared_ptr<const SolveNetwork> network_;
  TripEnds facilities_;
  TripEnds demands_;
  engine::Decay decay_;
  engine::AllocationProblem problem_;
  // The facility index of each site, in ascending order; `SiteOf` is the way back.
  std::vector<std::size_t> facility_of_site_;
  engine::Allocation allocation_;
  std::vector<Load> loads_;        ///< Parallel to `facilities_`.
  std::vector<Service> services_;  ///< Parallel to `demands_`.
  TripLines lines_;
};

}  // namespace

HRESULT Solve(const SolveRequest& request, const LocationAllocationSettings& settings, SolveOutcome* outcome) {
  return AllocationSolve(request, settings).Run(outcome);
}

}  // namespace trellion
