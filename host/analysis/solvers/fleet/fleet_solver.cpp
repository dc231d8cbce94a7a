/*
 * Solves a vehicle routing analysis from its input rows to its output rows. Run reads and checks
 * the rows, has the planner share the orders out among the vehicles, and has the plan driven over
 * the network for its times, distances and lines. FindStandings then turns the driven visits
 * round, so that a row can look up its own visit, and MarkOrders works out why orders went
 * unserved. The writing steps come last, because they read what those two leave in the members.
 * The planner counts orders and breaks by indexes of its own, and problem_ holds the tables that
 * lead back to the rows.
 */
#include <algorithm>
#include <map>

#include "host/analysis/solvers/cancellable.h"
#include "host/analysis/solvers/fleet/fleet_headings.h"
#include "host/analysis/solvers/fleet/fleet_routes.h"
#include "host/analysis/solvers/solve.h"
#include "host/api/solvers.h"
#include "host/api/traversal.h"
#include "platform/format.h"
#include "platform/object.h"

namespace trellion {
namespace {

namespace fleet = engine::fleet;
using Kind = fleet::Visit::Kind;

/// Beside the planner's constraints: the other order of its pair is excluded or cannot be used.
constexpr fleet::Constraints kPartnerLeftOut = 4096;
constexpr std::size_t kMostOrdersWarnedOf = 10;
// The effort of the first of two plans, whose routes serve only to settle the headings and are
// then dropped.
constexpr double kRoughEffort = 0.2;

// Warnings list the names in the order of this table. A bit without an entry is passed over
// silently, so a new constraint needs a line here to be named.
constexpr struct {
  fleet::Constraints constraint;
  StringView name;
} kConstraintNames[] = {
    {fleet::kOrderCount, u"MaxOrderCount"},
    {fleet::kCapacity, u"capacities"},
    {fleet::kDuration, u"MaxDuration"},
    {fleet::kDistance, u"MaxDistance"},
    {fleet::kTimeWindow, u"time windows"},
    {fleet::kSpecialty, u"specialties"},
    {fleet::kZone, u"route zones"},
    {fleet::kRideTime, u"MaxRideTime"},
    {fleet::kBreakWindow, u"breaks"},
    {fleet::kNoWay, u"no way there or back"},
    {fleet::kKeptRoute, u"its AssignmentRule"},
    {fleet::kNoVehicle, u"no vehicle"},
    {kPartnerLeftOut, u"the other order of its pair"},
};

// Stored as plain integers in VisitType, so changing a number changes the meaning of rows already
// written.
enum class DepotVisitType : std::int32_t { Start = 1, End = 2, Renewal = 3 };

String NameConstraints(fleet::Constraints constraints) {
  StringArray names;
  // Constraints are bits, so one order may have several: kCapacity | kTimeWindow gives
  // "capacities, time windows".
  for (const auto& [constraint, name] : kConstraintNames)
    if (constraints & constraint) names.emplace_back(name);
  return Join(names, u", ");
}

// The locale is fixed, so that the stored text does not vary with the user's number format.
String QuantitiesText(const fleet::Quantities& quantities) {
  StringArray texts;
  for (const double quantity : quantities) texts.push_back(FormatNumber(quantity, Locale::English));
  return Join(texts, u" ");
}

// Keeps the route context alive for whoever holds the result. Run makes one only after finding
// that there is a context, so RouteContext does not return null.
class FleetResult final : public ComObject<IAnalysisResult, IRouteContextHolder> {
 public:
  explicit FleetResult(ComPtr<INetworkContext> routes) : routes_(std::move(routes)) {}

  bool IsValid() const override { return true; }
  ComPtr<INetworkContext> RouteContext() const override { return routes_; }

 private:
  ComPtr<INetworkContext> routes_;
};

/// Where a row comes in the plan; nowhere for one that is left out.
struct Standing {
  // Borrowed from the visits in FleetSolve::driven_, which must not change once the standings are
  // taken.
  const DrivenVisit* visit = nullptr;
  std::size_t vehicle = 0;
  std::int32_t sequence = 0;
};

/// A row that is left out loses the figures of any earlier solve.
void SetFigures(RowEditor& row, const Standing& standing) {
  // An empty visit to read from, so that the lines below need no null test of their own.
  static const DrivenVisit kNoVisit{};
  const DrivenVisit& visit = standing.visit ? *standing.visit : kNoVisit;
  const auto set = [&](StringView field, Variant value) { row.Set(field, standing.visit ? value : Variant::Null()); };
  set(u"Sequence", standing.sequence);
  set(u"TravelTime", visit.travel_time);
  set(u"TravelDistance", visit.distance);
  set(u"WaitTime", visit.wait);
  set(u"Lateness", visit.lateness);
  set(u"CumulTime", visit.cumulative_time);
  set(u"CumulDistance", visit.cumulative_distance);
  SetMoment(row, u"ArriveTime", visit.arrival);
  SetMoment(row, u"DepartTime", visit.departure);
  SetCurb(row, u"ArriveCurbApproach", visit.arrival_curb);
  SetCurb(row, u"DepartCurbApproach", visit.departure_curb);
}

// Good for a single Run, as depots_ and breaks_ are added to and not cleared first. It keeps
// references to the request and the settings, which must outlive it.
class FleetSolve {
 public:
  FleetSolve(const SolveRequest& request, const VehicleRoutingSettings& settings)
      : request_(request), settings_(settings) {}

  HRESULT Run(SolveOutcome* outcome) {
    RETURN_IF_FAILED(depot_visits_.Replace(request_.context, analysis_class::kDepotVisits));
    RETURN_IF_FAILED(SolveNetwork::Open(request_, Timing::Timed, &network_));
    RETURN_IF_FAILED(ReadFleetRows(request_, settings_, *network_, &rows_));
    // Plan returns only a status; its results stay in problem_, plan_ and driven_ for the steps
    // below.
    RETURN_IF_FAILED(RunCancellable(request_.cancel, [this](const auto& cancelled) { return Plan(cancelled); }));

    // The order matters: MarkOrders needs the standings, and Store needs the statuses and
    // obstacles that MarkOrders sets.
    FindStandings();
    const std::size_t unserved = MarkOrders();
    RETURN_IF_FAILED(rows_.order_sites.Store([this](std::size_t order, RowEditor& row) { WriteOrder(order, row); }));
    RETURN_IF_FAILED(WriteDepotVisits());
    // For a break that no route takes, breaks_[id] adds an empty standing, and its figures are
    // thus cleared.
    RETURN_IF_FAILED(
        UpdateRows(analysis_class::kBreaks, [this](ObjectId id, RowEditor& row) { SetFigures(row, breaks_[id]); }));
    RETURN_IF_FAILED(UpdateRows(analysis_class::kRoutes, [this](ObjectId id, RowEditor& row) { WriteRoute(id, row); }));
    // Tested only after the rows are written, so that even a failed solve leaves each order's
    // ViolatedConstraints to look up.
    if (!driven_.route_context) return Failure(solve_error::kNoSolution, u"No order can be served.");
    return Return(outcome, SolveOutcome{MakeObject<FleetResult>(driven_.route_context), unserved > 0});
  }

 private:
  HRESULT Plan(const engine::CancelCheck& cancelled) {
    const ProgressScope progress(request_.cancel, u"Planning routes", 0);
    const engine::SearchSpace space(network_->Model());
    // Which heading suits a place depends on the places before and after it, so a rough plan comes
    // first. The problem is then made anew from the rows with their headings settled.
    if (HasOpenHeadings(rows_)) {
      FleetProblem rough;
      RETURN_IF_FAILED(MakeFleetProblem(rows_, settings_, *network_, space, cancelled, &rough));
      rough.problem.effort = kRoughEffort;
      SettleHeadings(space, rough, fleet::PlanRoutes(rough.problem, cancelled), cancelled, rows_);
    }
    RETURN_IF_FAILED(MakeFleetProblem(rows_, settings_, *network_, space, cancelled, &problem_));
    plan_ = fleet::PlanRoutes(problem_.problem, cancelled);
    // True when at least one order is served. With no orders in the problem it is 0 < 0, so
    // nothing is driven and the route context stays null.
    if (plan_.unserved.size() < problem_.order_rows.size())
      return DrivePlan(request_, settings_.line_shape, space, rows_, problem_, plan_, &driven_);
    // WriteRoute indexes this by route, so each route needs an entry, though one without visits.
    driven_.routes.resize(rows_.routes.size());
    return S_OK;
  }

  void FindStandings() {
    orders_.resize(rows_.orders.size());
    for (std::size_t vehicle = 0; vehicle < driven_.routes.size(); ++vehicle) {
      // Numbers start again at 1 for each vehicle and count visits of every kind: a start, an
      // order, a break and an end get 1, 2, 3 and 4.
      for (std::int32_t sequence = 1; const DrivenVisit& visit : driven_.routes[vehicle].visits) {
        const Standing standing{&visit, vehicle, sequence++};
        if (visit.planned.kind == Kind::Order) {
          // With order_rows of {0, 2}, the planner's order 1 is row 2.
          orders_[problem_.order_rows[visit.planned.index]] = standing;
        } else if (visit.planned.kind == Kind::Break) {
          // Break indexes count within one vehicle, and lead to the object id by which UpdateRows
          // asks.
          breaks_[problem_.break_rows[vehicle][visit.planned.index]] = standing;
        } else {
          depots_.push_back(standing);
        }
      }
    }
  }

  /// Gives the orders their statuses and obstacles, and counts those that should have been served and are not.
  std::size_t MarkOrders() {
    obstacles_.assign(orders_.size(), 0);
    for (const fleet::UnservedOrder& order : plan_.unserved)
      obstacles_[problem_.order_rows[order.order]] = order.constraints;

    // Every order counted in obstructed is also in unserved, but an order whose site cannot be
    // used is only in unserved.
    std::size_t unserved = 0, obstructed = 0;
    for (std::size_t order = 0; order < orders_.size(); ++order) {
      Site& site = rows_.order_sites[order];
      if (orders_[order].visit && orders_[order].visit->lateness > 0) site.status = LocationStatus::Late;
      if (orders_[order].visit || rows_.orders[order].rule == AssignmentRule::Excluded) continue;
      ++unserved;
      // The reading of the rows has already warned of such a site, and its status must stay as it
      // is.
      if (!site.IsUsable()) continue;
      // The planner gave no constraint for this usable order, so it is put down to its pair.
      if (!obstacles_[order]) obstacles_[order] = kPartnerLeftOut;
      // An order that no vehicle can get to is located all the same: it goes unserved, as a late one may.
      if (obstacles_[order] == fleet::kNoWay) site.status = LocationStatus::Unreached;
      // The count runs on past the limit for the closing message: with 13 such orders, 10 are
      // named and the last warning speaks of 3 more.
      if (++obstructed <= kMostOrdersWarnedOf) {
        Warn(Format(u"The order \"%s\" is not served because of: %s.", site.Label(),
                    NameConstraints(obstacles_[order])));
      }
    }
    if (obstructed > kMostOrdersWarnedOf)
      Warn(Format(u"%d more orders are not served. Their ViolatedConstraints say why.",
                  obstructed - kMostOrdersWarnedOf));
    return unserved;
  }

  void Warn(const String& text) const { request_.messages.AddText(text, Severity::Warning); }

  void WriteOrder(std::size_t order, RowEditor& row) const {
    const Standing& standing = orders_[order];
    SetFigures(row, standing);
    // Zero for a served order, which also wipes the constraints of an earlier solve.
    row.Set(u"ViolatedConstraints", static_cast<std::int32_t>(obstacles_[order]));
    // Under KeepRoute the name is the user's input and must survive for the next solve. Under the
    // other rules it is an output, and null for an unserved order.
    if (rows_.orders[order].rule != AssignmentRule::KeepRoute)
      row.Set(u"RouteName", standing.visit ? rows_.routes[standing.vehicle].name : Variant::Null());
  }

  HRESULT WriteDepotVisits() {
    for (const Standing& standing : depots_) {
      const DrivenVisit& visit = *standing.visit;
      const fleet::Visit& planned = visit.planned;
      // FindStandings puts orders and breaks elsewhere, so what is neither a start nor an end here
      // is a renewal.
      const DepotVisitType type = visit.planned.kind == Kind::Start ? DepotVisitType::Start
                                  : visit.planned.kind == Kind::End ? DepotVisitType::End
                                                                    : DepotVisitType::Renewal;
      SetFigures(depot_visits_, standing);
      depot_visits_.SetShape(PointShape(visit.site->point), network_->SpatialReference());
      depot_visits_.Set(u"DepotName", visit.site->name);
      depot_visits_.Set(u"VisitType", static_cast<std::int32_t>(type));
      depot_visits_.Set(u"RouteName", rows_.routes[standing.vehicle].name);
      depot_visits_.Set(u"VisitDuration", visit.duration);
      depot_visits_.Set(u"TotalLoadedQuantities", QuantitiesText(planned.loaded));
      depot_visits_.Set(u"TotalUnloadedQuantities", QuantitiesText(planned.unloaded));
      RETURN_IF_FAILED(depot_visits_.Insert());
    }
    return depot_visits_.Flush();
  }

  void WriteRoute(ObjectId id, RowEditor& row) const {
    // The position in rows_.routes is also the vehicle's index in driven_.routes.
    const auto vehicle =
        static_cast<std::size_t>(std::ranges::find(rows_.routes, id, &FleetRows::Route::id) - rows_.routes.begin());
    const std::vector<DrivenVisit>& visits = driven_.routes[vehicle].visits;
    const auto total = [&visits](double DrivenVisit::*figure) {
      double sum = 0;
      for (const DrivenVisit& visit : visits) sum += visit.*figure;
      return sum;
    };
    const fleet::Vehicle& rates = rows_.routes[vehicle].vehicle;
    // Time is the running figure at the last visit, whereas distance is added up visit by visit.
    const double time = visits.empty() ? 0 : visits.back().cumulative_time, distance = total(&DrivenVisit::distance);

    row.SetShape(driven_.routes[vehicle].line, network_->SpatialReference());
    row.Set(u"OrderCount", static_cast<std::int32_t>(std::ranges::count(
                               visits, Kind::Order, [](const DrivenVisit& visit) { return visit.planned.kind; })));
    // A route that is not driven costs nothing, not even its use_cost. Otherwise, a use_cost of
    // 50, 120 of time at 0.5 and 30 of distance at 2 make 50 + 60 + 60 = 170.
    row.Set(u"TotalCost",
            visits.empty() ? 0 : rates.use_cost + rates.time_rate * time + rates.distance_rate * distance);
    row.Set(u"TotalTime", time);
    row.Set(u"TotalTravelTime", total(&DrivenVisit::travel_time));
    row.Set(u"TotalDistance", distance);
    row.Set(u"TotalWaitTime", total(&DrivenVisit::wait));
    row.Set(u"TotalLateness", total(&DrivenVisit::lateness));
    SetMoment(row, u"StartTime", visits.empty() ? std::nullopt : visits.front().arrival);
    SetMoment(row, u"EndTime", visits.empty() ? std::nullopt : visits.back().departure);
  }

  // Calls `write` with the id and an editor for each row of the class, then stores the row.
  template <class Write>
  HRESULT UpdateRows(StringView class_name, const Write& write) {
    ComPtr<ITable> table;
    RETURN_IF_FAILED(request_.context.OpenClass(class_name, &table));
    return ForEachRow(*table, {}, [&](IRow& row) {
      RowEditor editor(row);
      write(row.Id(), editor);
      // Checked once after all the fields are set, so that a row with a failed field is not
      // stored.
      RETURN_IF_FAILED(editor.Outcome());
      return row.Store();
    });
  }

  const SolveRequest& request_;
  const VehicleRoutingSettings& settings_;
  std::shared_ptr<const SolveNetwork> network_;
  FleetRows rows_;
  FleetProblem problem_;
  fleet::Plan plan_;
  DrivenPlan driven_;

  std::vector<Standing> orders_;
  std::vector<fleet::Constraints> obstacles_;
  std::vector<Standing> depots_;
  std::map<ObjectId, Standing> breaks_;
  OutputRows depot_visits_;
};

}  // namespace

HRESULT Solve(const SolveRequest& request, const VehicleRoutingSettings& settings, SolveOutcome* outcome) {
  return FleetSolve(request, settings).Run(outcome);
}

}  // namespace trellion
