/*
 * Finds the cheapest place for a request among the tours of a solution and puts it there, or tells
 * what stands in the way. Insert marks tours, InsertIntoChosen turns their openings into
 * candidates with an estimated added price, and a heap hands these out, lowest first, to Try,
 * which has the scheduler judge the whole changed tour. JudgeTrial keeps the cheapest result in
 * best_, and only that one is written to the solution, so a failed insertion leaves it as it was.
 * The buffers are members shared by all steps, so calls on one Inserter must not overlap. A
 * request goes in ahead of its partner, so a pair has to be passed by its pickup.
 */
#include "engine/fleet/inserter.h"

#include <algorithm>

namespace trellion::engine::fleet {
namespace {

constexpr std::size_t kOverlookOneIn = 100;
constexpr std::size_t kLookAfarOneIn = 10;
// Looking up one neighbour's vehicle counts as a quarter of a unit of work, so a list of 120 adds
// 30.
constexpr std::size_t kNeighboursPerWork = 4;
/// How many candidates a quick insertion tries before it has found a place, and any insertion after that.
constexpr std::size_t kQuickTries = 40;
constexpr std::size_t kFurtherTries = 8;
/// How many openings of a pair's pickup a quick insertion combines with those of its delivery.
constexpr std::size_t kQuickPairOpenings = 8;

}  // namespace

bool Inserter::Insert(Solution& solution, Stop request, Effort effort) {
  // In a large problem a quick insertion mostly begins with the tours that serve a neighbour.
  const std::span<const Stop> neighbours = model_.Neighbours(request);
  // A list that holds every order would narrow nothing, so this applies only when there are more
  // orders than one list can hold. If the chosen tours have no place, control falls through to all
  // tours, so narrowing alone does not make an insertion fail.
  if (effort == Effort::Quick && neighbours.size() < model_.problem.orders.size() &&
      random_.Below(kLookAfarOneIn) != 0) {
    chosen_.assign(solution.Tours().size(), false);
    for (const Stop neighbour : neighbours)
      if (const std::size_t vehicle = solution.VehicleOf(neighbour); vehicle != Solution::kUnserved)
        chosen_[vehicle] = true;
    work_ += neighbours.size() / kNeighboursPerWork;
    if (InsertIntoChosen(solution, request, effort)) return true;
  }
  chosen_.assign(solution.Tours().size(), true);
  return InsertIntoChosen(solution, request, effort);
}

/// Vehicles that are still at home always count as chosen.
bool Inserter::InsertIntoChosen(Solution& solution, Stop request, Effort effort) {
  const std::vector<Tour>& tours = solution.Tours();
  candidates_.clear();
  kind_offered_.assign(tours.size(), false);
  for (std::uint32_t vehicle = 0; vehicle < tours.size(); ++vehicle) {
    if (tours[vehicle].stops.empty()) {
      // Idle vehicles of one kind would give equal estimates, so only the first is offered. With
      // kinds 0, 1, 0 and all three at home, vehicle 2 is passed over.
      if (kind_offered_[model_.Kind(vehicle)]) continue;
      kind_offered_[model_.Kind(vehicle)] = true;
    } else if (!chosen_[vehicle]) {
      continue;
    }
    AddCandidates(vehicle, tours[vehicle], request, effort);
  }

  const auto worse = [](const Candidate& a, const Candidate& b) { return a.estimate > b.estimate; };
  std::make_heap(candidates_.begin(), candidates_.end(), worse);
  // Only this field needs a reset, since the others are read only after a trial has lowered it.
  best_.added = kUnreachable;
  std::size_t tries = effort == Effort::Quick ? kQuickTries : candidates_.size();
  // The front holds the lowest estimate left, so once it is not below the best price found, the
  // rest are not worth a trial. A candidate overlooked below still uses up a try.
  for (; tries > 0 && !candidates_.empty() && Exceeds(best_.added, candidates_.front().estimate); --tries) {
    std::pop_heap(candidates_.begin(), candidates_.end(), worse);
    const Candidate candidate = candidates_.back();
    candidates_.pop_back();
    if (effort == Effort::Quick && random_.Below(kOverlookOneIn) == 0) continue;
    // The first fit cuts the tries left to at most 8, and the loop step takes one at once, so up
    // to 7 more follow. The minimum keeps later fits from raising the count again.
    if (!Try(tours[candidate.vehicle], request, candidate)) tries = std::min(tries, kFurtherTries);
  }
  if (best_.added == kUnreachable) return false;
  solution.SetTour(best_.vehicle, best_.stops, best_.price);
  return true;
}

// Gathers the reasons of all vehicles in one set of bits. A pair is tried only with its delivery
// right behind its pickup, hence the same gap twice. Without vehicles no bit is set, and the
// answer is kNoVehicle.
Constraints Inserter::Obstacles(const Solution& solution, Stop request) {
  Constraints obstacles = 0;
  for (std::uint32_t vehicle = 0; vehicle < solution.Tours().size(); ++vehicle) {
    const Tour& tour = solution.Tours()[vehicle];
    const Vehicle& van = model_.problem.vehicles[vehicle];
    if (const Constraints ruled_out = HasWay(van, request) ? RuleOut(van, tour, request) : kNoWay) {
      obstacles |= ruled_out;
      continue;
    }
    for (std::uint32_t gap = 0; gap < tour.gaps.size(); ++gap) obstacles |= Try(tour, request, {0, vehicle, gap, gap});
  }
  return obstacles ? obstacles : kNoVehicle;
}

// One leg without a way makes the whole sum kUnreachable. Between gives an empty leg for kNowhere,
// so a vehicle without a start or end place is not turned down for that leg.
bool Inserter::HasWay(const Vehicle& vehicle, Stop request) const {
  const Stop partner = model_.Facts(request).partner;
  const Place first = model_.CallOf(vehicle, request).place;
  const Place last = partner == kNoOrder ? first : model_.CallOf(vehicle, partner).place;
  const double ride = partner == kNoOrder ? 0 : model_.Between(first, last).time;
  return model_.Between(vehicle.start.place, first).time + ride + model_.Between(last, vehicle.end.place).time <
         kUnreachable;
}

/// What keeps the request off this tour wherever it is put.
Constraints Inserter::RuleOut(const Vehicle& vehicle, const Tour& tour, Stop request) const {
  const Stop partner = model_.Facts(request).partner;
  if (!vehicle.bars.empty()) {
    if (const Constraints bars = vehicle.bars[request] | (partner == kNoOrder ? 0 : vehicle.bars[partner])) return bars;
  }
  // A pair needs room for two. With a limit of 10 and 9 orders on the tour, a single order passes,
  // while a pair gives 9 + 1 >= 10 and is ruled out.
  if (tour.order_count + (partner != kNoOrder) >= vehicle.max_orders) return kOrderCount;
  for (std::size_t i = 0; i < model_.dimensions; ++i) {
    // Without renewals, all goods from the depot are on board at the start and must fit together.
    // With renewals they can be loaded in parts, so only the request's own goods count here.
    const double on_board = vehicle.renewals.empty() ? tour.from_depot[i] : 0;
    if (Exceeds(on_board + model_.GoodsOf(request, i).from_depot, Amount(vehicle.capacity, i))) return kCapacity;
  }
  return 0;
}

// Weighs each gap on its own by the times stored with the tour, without driving the tour again.
// Ending at the first gap that is left after the deadline relies on earliest_departure not falling
// from one gap to the next.
void Inserter::FindOpenings(const Vehicle& vehicle, const Tour& tour, Stop order, std::vector<Opening>& openings) {
  const Call& call = model_.problem.orders[order].call;
  const double deadline = call.window.Deadline();
  openings.clear();
  for (std::uint32_t i = 0; i < tour.gaps.size() && !Exceeds(tour.gaps[i].earliest_departure, deadline); ++i) {
    const Tour::Gap& gap = tour.gaps[i];
    if (Exceeds(call.window.opens + call.duration, gap.latest_arrival)) continue;
    const Leg in = model_.Into(call.place, gap.from), out = model_.Between(call.place, gap.to);
    if (in.time + out.time == kUnreachable) continue;
    const double begin = std::max(gap.earliest_departure + in.time, call.window.opens);
    if (Exceeds(begin, deadline) || Exceeds(begin + call.duration + out.time, gap.latest_arrival)) continue;

    // The time at the call is charged like driving time, so it belongs in the leg. Taking off
    // gap.price below leaves only what the order adds.
    const Leg both{in.time + call.duration + out.time, in.distance + out.distance};
    const double lateness = std::max(0.0, begin - call.window.closes);
    const double penalty = lateness * model_.problem.lateness_factor * model_.DrivingRate(vehicle);
    openings.push_back({i, model_.Price(vehicle, both) - gap.price + penalty});
  }
  work_ += tour.gaps.size();
}

void Inserter::AddCandidates(std::uint32_t index, const Tour& tour, Stop request, Effort effort) {
  const Vehicle& vehicle = model_.problem.vehicles[index];
  if (RuleOut(vehicle, tour, request)) return;
  FindOpenings(vehicle, tour, request, openings_);
  if (openings_.empty()) return;
  const double base = (tour.stops.empty() ? vehicle.use_cost : 0) + model_.StrayPrice(vehicle, request);

  const Stop partner = model_.Facts(request).partner;
  if (partner == kNoOrder) {
    for (const Opening& opening : openings_) candidates_.push_back({base + opening.detour, index, opening.gap, 0});
    return;
  }

  FindOpenings(vehicle, tour, partner, second_openings_);
  if (effort == Effort::Quick && openings_.size() > kQuickPairOpenings) {
    // This leaves the 8 cheapest pickups in no particular order of gaps, so the loop below has to
    // compare the gaps of each combination.
    std::ranges::nth_element(openings_, openings_.begin() + kQuickPairOpenings, {}, &Opening::detour);
    openings_.resize(kQuickPairOpenings);
  }
  for (const Opening& first : openings_) {
    for (const Opening& second : second_openings_) {
      // In one gap the two detours overlap, and the larger alone bounds the whole.
      const double detour =
          first.gap == second.gap ? std::max(first.detour, second.detour) : first.detour + second.detour;
      if (first.gap <= second.gap) candidates_.push_back({base + detour, index, first.gap, second.gap});
    }
  }
  work_ += openings_.size() * second_openings_.size();
}

// The delivery goes in first because its gap is not before the pickup's, so neither insertion
// shifts the other's position. With stops A B C and gaps 1 and 2, this gives A B D C and then A P
// B D C. Inserting the pickup first would put the delivery one stop too early.
void Inserter::MakeTrial(const Tour& tour, Stop request, const Candidate& candidate) {
  trial_ = tour.stops;
  if (const Stop partner = model_.Facts(request).partner; partner != kNoOrder)
    trial_.insert(trial_.begin() + candidate.second_gap, partner);
  trial_.insert(trial_.begin() + candidate.gap, request);
}

/// Answers what the candidate breaks. Where that is only the capacity, a renewal just before or after it is tried too.
Constraints Inserter::Try(const Tour& tour, Stop request, const Candidate& candidate) {
  MakeTrial(tour, request, candidate);
  Constraints broken = JudgeTrial(tour, candidate.vehicle);
  if (broken != kCapacity) return broken;

  bool mended = false;
  for (std::size_t renewal = 0; renewal < model_.problem.vehicles[candidate.vehicle].renewals.size(); ++renewal) {
    for (const std::size_t at : {candidate.gap, candidate.gap + 1}) {
      // Right after the start or right before the end, a renewal would part no orders from each
      // other.
      if (at == 0 || at == trial_.size()) continue;
      const auto position = trial_.insert(trial_.begin() + static_cast<std::ptrdiff_t>(at), RenewalStop(renewal));
      const Constraints still_broken = JudgeTrial(tour, candidate.vehicle);
      // The next position counts on a trial without this renewal. If it was the best so far,
      // best_.stops already has its own copy.
      trial_.erase(position);
      mended |= !still_broken;
      broken |= still_broken;
    }
  }
  return mended ? 0 : broken;
}

// Compares the price of the whole tour with its former price, so waiting and lateness passed on to
// later stops count too. Of two equal finds the earlier one stays.
Constraints Inserter::JudgeTrial(const Tour& tour, std::size_t vehicle) {
  const Verdict verdict = scheduler_.Judge(model_.problem.vehicles[vehicle], trial_);
  if (verdict.price - tour.price < best_.added) {
    best_.added = verdict.price - tour.price;
    best_.vehicle = vehicle;
    best_.price = verdict.price;
    best_.stops = trial_;
  }
  return verdict.broken;
}

}  // namespace trellion::engine::fleet
