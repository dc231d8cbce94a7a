/*
 * Drives a vehicle through a sequence of stops in simulated time and answers with the limits it
 * breaks or with its price. Judge begins with checks that need no clock, then looks for a good
 * starting time by driving the route up to four times, and adds surcharges that do not depend on
 * time. Drive passes each call through GoTo, which fits in breaks, to Attend, which alone moves
 * the clock and keeps the totals in Run. Describe repeats the best drive and records its visits.
 * NoteRide keeps departure times in the member departures_, which every drive overwrites, so
 * drives on one Scheduler must not overlap.
 */
#include "engine/fleet/scheduler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace trellion::engine::fleet {
namespace {

/// The share of the drive from the middle of its cluster that each order counts for.
constexpr double kClusterPull = 0.15;
/// What starting later can mend.
constexpr Constraints kDependsOnWaiting = kDuration | kRideTime;

// A window without a finite opening gives no time to start from, so 0 is used, or the closing if
// that is earlier. Closing at 480 gives 0, and closing at -30 gives -30.
double EarliestStart(const Vehicle& vehicle) {
  const Window& window = vehicle.start.window;
  return std::isfinite(window.opens) ? window.opens : std::min(0.0, window.closes);
}

}  // namespace

Verdict Scheduler::Judge(const Vehicle& vehicle, std::span<const Stop> stops) {
  // An unused vehicle costs nothing, not even its use_cost. The return also protects the later
  // steps, which read the first stop.
  if (stops.empty()) return {0, 0};
  work_ += stops.size();
  if (const Constraints broken = CheckOrders(vehicle, stops)) return {broken};
  const Run run = DriveFromBestStart(vehicle, stops);
  if (run.broken) return {run.broken};
  return {0, PriceOf(run) + Surcharges(vehicle, stops)};
}

Route Scheduler::Describe(const Vehicle& vehicle, std::span<const Stop> stops) {
  Route route;
  if (stops.empty()) return route;
  // The inner call only finds the starting time. The route is then driven once more from there, so
  // that the visits of rejected attempts are not recorded.
  const Run run = Drive(vehicle, stops, DriveFromBestStart(vehicle, stops).start, &route.visits);
  NoteDepotLoads(route.visits);
  // This is the plain charge for the route. The penalties, surcharges and tie-break that Judge
  // adds to steer the search are left out.
  route.cost =
      vehicle.use_cost + vehicle.time_rate * (run.clock - run.start) + vehicle.distance_rate * run.driven.distance;
  return route;
}

// Goods for an order are loaded at the latest start or renewal before it, and goods collected are
// unloaded at the next renewal or the end. `depot` is set before the first order because Drive
// records the start first. It points into the vector, so no visit may be added during the loop.
void Scheduler::NoteDepotLoads(std::vector<Visit>& visits) const {
  const Quantities nothing(model_.dimensions);
  Quantities collected = nothing;
  Visit* depot = nullptr;
  for (Visit& visit : visits) {
    if (visit.kind == Visit::Kind::Order) {
      for (std::size_t i = 0; i < model_.dimensions; ++i) {
        const Model::Goods& goods = model_.GoodsOf(static_cast<Stop>(visit.index), i);
        depot->loaded[i] += goods.from_depot;
        collected[i] += goods.to_depot;
      }
    } else if (visit.kind != Visit::Kind::Break) {
      depot = &visit;
      visit.loaded = nothing;
      visit.unloaded = std::exchange(collected, nothing);
    }
  }
}

Constraints Scheduler::CheckOrders(const Vehicle& vehicle, std::span<const Stop> stops) const {
  if (!vehicle.bars.empty()) {
    for (const Stop stop : stops)
      if (IsOrder(stop) && vehicle.bars[stop]) return vehicle.bars[stop];
  }
  // The number of stops includes renewals, so orders are counted only when that number is over the
  // limit.
  if (stops.size() > vehicle.max_orders &&
      static_cast<std::size_t>(std::ranges::count_if(stops, IsOrder)) > vehicle.max_orders)
    return kOrderCount;
  for (std::size_t dimension = 0; dimension < model_.dimensions; ++dimension)
    if (IsOverloaded(vehicle, stops, dimension)) return kCapacity;
  return 0;
}

// Takes the route in stretches between renewals. A stretch starts with all its depot goods on
// board, and the peak is the highest running change on top of that. With a capacity of 10,
// delivering 6 and then collecting 5 peaks at 6, while collecting first reaches 6 + 5 = 11 and is
// too much. The inner loop stops at a renewal, and the outer step moves past it.
bool Scheduler::IsOverloaded(const Vehicle& vehicle, std::span<const Stop> stops, std::size_t dimension) const {
  double carried = 0;  // The goods of pairs, which stay on board through a renewal.
  for (std::size_t i = 0; i < stops.size(); ++i) {
    double loaded = 0, change = 0, peak = 0, unloaded = 0;
    for (; i < stops.size() && IsOrder(stops[i]); ++i) {
      const Model::Goods& goods = model_.GoodsOf(stops[i], dimension);
      loaded += goods.from_depot;
      unloaded += goods.to_depot;
      peak = std::max(peak, change += goods.change);
    }
    if (Exceeds(carried + loaded + peak, Amount(vehicle.capacity, dimension))) return true;
    // Only goods of pairs under way remain in this sum. A pickup of 5 whose delivery comes after
    // the renewal has a change of 5 and unloads 0, so 5 stay on board.
    carried += loaded + change - unloaded;
  }
  return false;
}

double Scheduler::Surcharges(const Vehicle& vehicle, std::span<const Stop> stops) const {
  double sum = vehicle.clustered ? model_.SpanPrice(vehicle, kClusterPull * Spread(vehicle, stops)) : 0;
  if (vehicle.strays.empty()) return sum;
  for (const Stop stop : stops)
    if (IsOrder(stop)) sum += model_.StrayPrice(vehicle, stop);
  return sum;
}

// Adds up the straight distances of the orders from the vehicle's seed or, without one, from their
// mean position. Orders at (0, 0) and (6, 8) have their middle at (3, 4) and a spread of 5 + 5 =
// 10.
double Scheduler::Spread(const Vehicle& vehicle, std::span<const Stop> stops) const {
  const auto each_position = [&](const auto& visit) {
    for (const Stop stop : stops)
      if (IsOrder(stop)) visit(model_.problem.orders[stop].position);
  };
  Point sum;
  double count = 0, spread = 0;
  each_position([&](const Point& point) { sum = {sum.x + point.x, sum.y + point.y}, ++count; });
  const Point middle = vehicle.seed.value_or(Point{sum.x / count, sum.y / count});
  each_position([&](const Point& point) {
    const double x = point.x - middle.x, y = point.y - middle.y;
    spread += std::sqrt(x * x + y * y);
  });
  return spread;
}

Scheduler::Run Scheduler::DriveFromBestStart(const Vehicle& vehicle, std::span<const Stop> stops) {
  const Run run = DriveWithLeastWaiting(vehicle, stops, EarliestStart(vehicle));
  // A break must not call a route out early: it may begin when the breaks before its first stop are over.
  const double latest = std::min(vehicle.start.window.closes, model_.CallOf(vehicle, stops.front()).window.opens);
  double afterwards = run.start;
  for (const Break& rest : vehicle.breaks)
    if (rest.window.closes <= latest) afterwards = std::max(afterwards, rest.window.closes);
  // Drive drops breaks whose windows have closed by the start, so a later start can leave them
  // out. If the start is open from 480, the first stop opens at 600 and a break closes at 570, the
  // route is also tried from 570.
  return afterwards > run.start ? Better(run, DriveWithLeastWaiting(vehicle, stops, afterwards)) : run;
}

Scheduler::Run Scheduler::DriveWithLeastWaiting(const Vehicle& vehicle, std::span<const Stop> stops,
                                                double earliest_start) {
  const Run early = Drive(vehicle, stops, earliest_start);
  // Waiting can shrink by no more than there is of it, and a delay beyond the slack would add
  // lateness. With 30 waited and a slack of 20, the second drive starts 20 later.
  const double delay = std::min(early.slack, early.waited);
  if ((early.broken & ~kDependsOnWaiting) || delay <= 0) return early;
  // Starting later moves the breaks, so it has to be tried.
  return Better(early, Drive(vehicle, stops, early.start + delay));
}

// At equal prices the later start wins. If both runs break something, the early one stays.
Scheduler::Run Scheduler::Better(const Run& early, const Run& late) const {
  return !late.broken && (early.broken || PriceOf(late) <= PriceOf(early)) ? late : early;
}

// With the same start and stops this gives the same run, whether or not visits are recorded.
Scheduler::Run Scheduler::Drive(const Vehicle& vehicle, std::span<const Stop> stops, double start,
                                std::vector<Visit>* visits) {
  work_ += stops.size();
  Run run{.vehicle = &vehicle, .visits = visits, .start = start, .place = vehicle.start.place};
  const auto is_over = [&](const Break& rest) { return rest.window.closes <= start; };
  while (run.next_break < vehicle.breaks.size() && is_over(vehicle.breaks[run.next_break])) ++run.next_break;

  Attend(run, {}, vehicle.start.window, vehicle.start.duration, Visit::Kind::Start, 0);
  for (const Stop stop : stops) {
    if (IsOrder(stop)) {
      GoTo(run, model_.problem.orders[stop].call, Visit::Kind::Order, stop);
      if (model_.Facts(stop).partner != kNoOrder) NoteRide(run, stop);
    } else {
      GoTo(run, vehicle.renewals[~stop], Visit::Kind::Renewal, ~stop);
    }
    // Too long a duration or ride may be mended by a later start, so such a run goes on to the end
    // to learn its full slack and waiting. Anything else ends it here.
    if (run.broken & ~kDependsOnWaiting) return run;
  }
  GoTo(run, vehicle.end, Visit::Kind::End, 0);
  if (Exceeds(run.driven.distance, vehicle.max_distance)) run.broken |= kDistance;
  if (Exceeds(run.clock - start, vehicle.max_duration)) run.broken |= kDuration;
  return run;
}

inline void Scheduler::GoTo(Run& run, const Call& call, Visit::Kind kind, std::size_t index) const {
  Leg leg = model_.Between(run.place, call.place);
  if (leg.time == kUnreachable) {
    run.broken |= kNoWay;
    return;
  }
  // TakeBreaks shortens `leg` by what is driven before the breaks, so Attend below adds only the
  // rest.
  if (run.next_break < run.vehicle->breaks.size()) TakeBreaks(run, leg, call, kind == Visit::Kind::End);
  Attend(run, leg, call.window, call.duration, kind, index);
  run.place = call.place;
}

/// Takes the breaks that cannot wait until after the next call or that fit into the wait for it, and leaves in `leg`
/// what is still to drive.
void Scheduler::TakeBreaks(Run& run, Leg& leg, const Call& next, bool is_last) const {
  for (; run.next_break < run.vehicle->breaks.size(); ++run.next_break) {
    const Break& rest = run.vehicle->breaks[run.next_break];
    const double arrival = run.clock + leg.time;
    const double free_again = std::max(arrival, next.window.opens) + next.duration;
    const double rested = std::max(arrival, rest.window.opens) + rest.duration;
    // A break fits if it is over before the next call opens. Arriving at 130 for a call that opens
    // at 200, a break of 45 that may begin at once ends at 175 and delays nothing.
    const bool fits_wait = !is_last && rested <= next.window.opens;
    // The call goes first if the break would make it miss its deadline and can itself still begin
    // in time afterwards.
    const bool gives_way = !is_last && Exceeds(rested, next.window.Deadline()) && free_again <= rest.window.Deadline();
    // Breaks are taken in their given order, so the first one that can wait also holds back those
    // behind it.
    if ((rest.DueTime() >= free_again && !fits_wait) || gives_way) return;

    // At the stop if that is soon enough, otherwise on the road as soon as the window opens.
    const double driving =
        arrival <= rest.window.closes ? leg.time : std::clamp(rest.window.opens - run.clock, 0.0, leg.time);
    // Distance is split in proportion to time. At clock 100 with a leg of 40 and a distance of 80,
    // a break open from 115 to 130 is taken after driving 15, which covers 30 and leaves 25 and
    // 50.
    const Leg part{driving, driving > 0 ? leg.distance * (driving / leg.time) : 0};
    Attend(run, part, rest.window, rest.duration, Visit::Kind::Break, run.next_break);
    leg = {leg.time - part.time, leg.distance - part.distance};
  }
}

void Scheduler::NoteRide(Run& run, Stop order) {
  const Model::OrderFacts& facts = model_.Facts(order);
  departures_[order] = run.clock;
  if (!facts.is_second) return;
  // The ride lasts from the end of the pickup to the beginning of the delivery, so waiting and
  // breaks in between count. Leaving at 100 and beginning at 145 with a direct ride of 30 makes an
  // excess of 15. The pickup must come earlier in the same drive, or the departure read here is
  // not its own.
  const double ride = run.clock - model_.problem.orders[order].call.duration - departures_[facts.partner];
  if (Exceeds(ride, facts.max_ride_time)) run.broken |= kRideTime;
  run.excess_ride += std::max(0.0, ride - facts.direct_ride_time);
}

inline void Scheduler::Attend(Run& run, const Leg& leg, const Window& window, double duration, Visit::Kind kind,
                              std::size_t index) {
  const double arrival = run.clock + leg.time;
  const double begin = std::max(arrival, window.opens);
  const double lateness = Exceeds(begin, window.closes) ? begin - window.closes : 0;
  if (Exceeds(lateness, window.max_lateness)) run.broken |= kind == Visit::Kind::Break ? kBreakWindow : kTimeWindow;

  run.clock = begin + duration;
  run.driven = {run.driven.time + leg.time, run.driven.distance + leg.distance};
  run.waited += begin - arrival;
  run.lateness += lateness;
  // A later start is first absorbed by the waiting so far, then by the time left in this window,
  // so `waited` must be updated before. With 20 waited, beginning at 100 and closing at 130, this
  // visit allows 50. The smallest allowance of all visits counts.
  run.slack = std::min(run.slack, run.waited + std::max(0.0, window.closes - begin));
  if (run.visits)
    run.visits->push_back({kind, index, leg.time, leg.distance, arrival, begin - arrival, lateness, run.clock});
}

// Penalties are measured in time and turned into the vehicle's money by its driving rate. The
// tie-break makes a punctual route preferable even where the lateness factor is 0.
double Scheduler::PriceOf(const Run& run) const {
  const Problem& problem = model_.problem;
  const double penalized_time =
      (problem.lateness_factor + Model::kTieBreak) * run.lateness + problem.excess_ride_factor * run.excess_ride;
  return run.vehicle->use_cost + model_.Price(*run.vehicle, {run.clock - run.start, run.driven.distance}) +
         penalized_time * model_.DrivingRate(*run.vehicle);
}

}  // namespace trellion::engine::fleet
