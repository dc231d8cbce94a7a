/*
 * Searches for good tours by repeatedly taking orders out and putting them back, accepting some
 * worse results along the way. Run has Construct find and insert the requests that can be served
 * at all, then calls Step until a bound is met, keeping the best solution apart. The removals mark
 * orders in leaving_, Evict moves them to requests_, and Recreate inserts whatever is there. Step
 * sets a mark on solution_ first, so that a rejected step can be undone.
 */
#include "engine/fleet/annealer.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace trellion::engine::fleet {
namespace {

// The search ends with whichever bound it meets first. Neither is a time, so every machine finds the same plan.
constexpr double kStepsPerOrder = 2500;
// The work bound grows with the servable requests: 100 of them give 3.55e8 + 2.5e7 = 3.8e8, and
// from 2,580 on kMostWork holds.
constexpr double kBaseWork = 3.55e8;
constexpr double kWorkPerOrder = 2.5e5;
constexpr double kMostWork = 1e9;

// In units of the usual price of a short leg.
constexpr double kFirstTemperature = 3;
constexpr double kLastTemperature = 0.03;

constexpr double kUsualRemovals = 10;
constexpr std::size_t kLongestString = 10;
constexpr std::size_t kMostAbsenteesTried = 10;
constexpr std::size_t kWholeRouteOneIn = 60;
constexpr std::size_t kExchangeOneIn = 30;

}  // namespace

bool IsBetter(const Solution& a, const Solution& b) {
  return a.Served() != b.Served() ? a.Served() > b.Served() : a.Price() < b.Price();
}

Annealer::Annealer(const Model& model, std::uint64_t seed)
    : model_(model),
      vehicles_(model.problem.vehicles),
      random_(seed),
      scheduler_(model),
      inserter_(model, scheduler_, random_),
      solution_(model),
      absences_(model.problem.orders.size(), 1),
      leaving_(model.problem.orders.size()) {}

Solution Annealer::Run(const std::stop_token& stop) {
  Construct(stop);
  Solution best = solution_;
  const auto count = static_cast<double>(servable_.size());
  const double most_steps = kStepsPerOrder * count, most_work = std::min(kMostWork, kBaseWork + kWorkPerOrder * count);
  // With nothing servable most_steps is 0 and no step runs, which matters because the removals
  // draw from servable_.
  for (double step = 0; step < most_steps && !stop.stop_requested(); ++step) {
    const double progress =
        std::max(step / most_steps, static_cast<double>(Work()) / most_work) / model_.problem.effort;
    if (progress >= 1) break;
    // Cools geometrically from 3 to 0.03 usual prices, so at half the progress it stands at 0.3.
    Step(model_.UsualPrice() * kFirstTemperature * std::pow(kLastTemperature / kFirstTemperature, progress));
    if (IsBetter(solution_, best)) best = solution_;
  }
  // An order is reported as unserved only when there really is no place for it.
  for (const Stop request : servable_)
    if (best.VehicleOf(request) == Solution::kUnserved && !stop.stop_requested())
      inserter_.Insert(best, request, Inserter::Effort::Thorough);
  return best;
}

void Annealer::Construct(const std::stop_token& stop) {
  for (Stop order = 0; order < std::ssize(model_.problem.orders) && !stop.stop_requested(); ++order) {
    // Each request is tried on an empty solution and taken out again, so the test is whether it
    // can be served alone. The first order of a pair stands for both.
    solution_.Mark();
    if (RequestOf(order) == order && inserter_.Insert(solution_, order, Inserter::Effort::Thorough))
      servable_.push_back(order);
    solution_.Undo();
  }
  requests_ = servable_;
  Recreate();
}

void Annealer::Step(double temperature) {
  requests_.clear();
  const auto absence = [&] {
    double sum = 0;
    for (const Stop request : servable_)
      if (solution_.VehicleOf(request) == Solution::kUnserved) sum += absences_[request];
    return sum;
  };
  for (const Stop request : servable_) {
    if (solution_.VehicleOf(request) != Solution::kUnserved) continue;
    ++absences_[request];
    requests_.push_back(request);
  }
  const bool was_complete = requests_.empty();
  // Shuffled before the cut, so that every absentee has a chance of being tried. Those cut off
  // have still had their absences counted.
  random_.Shuffle(requests_);
  requests_.resize(std::min(requests_.size(), kMostAbsenteesTried));

  const std::size_t served = solution_.Served();
  const double price = solution_.Price(), former_absence = was_complete ? 0 : absence();
  solution_.Mark();
  if (random_.Below(kExchangeOneIn) == 0) ExchangeVehicles();
  if (random_.Below(kWholeRouteOneIn) == 0) {
    RemoveRoute();
  } else {
    RemoveStrings();
  }
  Recreate();

  // While orders are left out, the hotter part of the search mostly looks for room, and the rest for a low price.
  const bool seeks_room = !was_complete && temperature > model_.UsualPrice() / 3;
  // Each order left out weighs as much as its count in absences_, so bringing in one with 40 at
  // the expense of two with 5 and 6 is accepted although fewer are served. This applies above a
  // third of the usual price, for about the first 48% of the progress.
  if (solution_.Served() > served || (seeks_room && absence() < former_absence)) return;
  if (solution_.Served() < served || solution_.Price() > price + random_.Tolerance(temperature)) solution_.Undo();
}

void Annealer::RemoveStrings() {
  const auto used = std::ranges::count_if(solution_.Tours(), [](const Tour& tour) { return !tour.stops.empty(); });
  if (used == 0) return;
  const std::size_t longest = std::min(kLongestString, solution_.Served() / static_cast<std::size_t>(used));
  // Longer strings mean fewer routes. With `longest` at 10 this is 40 / 11 - 1 = 2.6, so 1 to 3
  // routes are drawn; at 1 it is 19, so 1 to 19.
  const double most_routes = 4 * kUsualRemovals / static_cast<double>(1 + longest) - 1;
  const auto routes = static_cast<std::size_t>(1 + random_.Fraction() * most_routes);

  // Centring on a request that is left out makes room near where it is wanted.
  const Stops& centres = !requests_.empty() && random_.Below(2) == 0 ? requests_ : servable_;
  ruined_.clear();
  for (const Stop order : model_.Neighbours(centres[random_.Below(centres.size())])) {
    const std::size_t vehicle = solution_.VehicleOf(order);
    if (vehicle == Solution::kUnserved || std::ranges::count(ruined_, vehicle) != 0) continue;
    RemoveString(order, longest);
    ruined_.push_back(vehicle);
    if (ruined_.size() == routes) break;
  }
}

/// A string through `order`. Half the time it is longer and spares a piece in its middle.
void Annealer::RemoveString(Stop order, std::size_t longest) {
  const std::size_t vehicle = solution_.VehicleOf(order);
  const Stops& stops = solution_.Tours()[vehicle].stops;
  const std::size_t removed = 1 + random_.Below(std::min(longest, stops.size()));
  const bool splits = removed > 1 && removed < stops.size() && random_.Below(2) == 0;
  const std::size_t spared = splits ? 1 + random_.Below(stops.size() - removed) : 0;
  // At least 1 and less than `removed`, so that stops are taken on both sides of the spared piece.
  // With 3 to remove, 2 to spare and a value of 1, the first of five stops is taken, two stay and
  // two are taken.
  const std::size_t spared_from = splits ? 1 + random_.Below(removed - 1) : 0;

  const std::size_t length = removed + spared;
  const auto position = static_cast<std::size_t>(std::ranges::find(stops, order) - stops.begin());
  const std::size_t lowest = position + 1 > length ? position + 1 - length : 0;
  // The string must contain `order` and stay inside the tour. For position 6 and length 5 in a
  // tour of 8, it may start at 2 or 3.
  const std::size_t first = lowest + random_.Below(std::min(position, stops.size() - length) - lowest + 1);
  for (std::size_t i = 0; i < length; ++i)
    if (const Stop stop = stops[first + i]; IsOrder(stop) && (i < spared_from || i >= spared_from + spared))
      leaving_[RequestOf(stop)] = true;
  Evict(vehicle);
}

void Annealer::RemoveRoute() {
  const std::size_t vehicle = solution_.VehicleOf(servable_[random_.Below(servable_.size())]);
  if (vehicle == Solution::kUnserved) return;
  for (const Stop stop : solution_.Tours()[vehicle].stops)
    if (IsOrder(stop)) leaving_[RequestOf(stop)] = true;
  Evict(vehicle);
}

/// Orders go first to the vehicle that is cheapest for one of them, which need not be the best for a whole route.
void Annealer::ExchangeVehicles() {
  const std::size_t a = solution_.VehicleOf(servable_[random_.Below(servable_.size())]);
  const std::size_t b = random_.Below(vehicles_.size());
  if (a == Solution::kUnserved || model_.Kind(a) == model_.Kind(b)) return;
  Stops for_b = solution_.Tours()[a].stops, for_a = solution_.Tours()[b].stops;
  // Renewal stops refer to the vehicle's own list, so they cannot go along unless both lists are
  // equal.
  if (vehicles_[a].renewals != vehicles_[b].renewals) {
    for (Stops* stops : {&for_a, &for_b}) std::erase_if(*stops, std::not_fn(IsOrder));
  }
  // Both are judged before either is set, so a failure changes nothing. Prices are not compared
  // here; Step does that once orders have been put back.
  const Verdict of_a = scheduler_.Judge(vehicles_[a], for_a), of_b = scheduler_.Judge(vehicles_[b], for_b);
  if (of_a.broken || of_b.broken) return;
  solution_.SetTour(a, for_a, of_a.price);
  solution_.SetTour(b, for_b, of_b.price);
}

void Annealer::Evict(std::size_t vehicle) {
  const Stops& stops = solution_.Tours()[vehicle].stops;
  kept_.clear();
  for (const Stop stop : stops)
    if (!IsOrder(stop) || !leaving_[RequestOf(stop)]) kept_.push_back(stop);
  if (std::ranges::none_of(kept_, IsOrder)) kept_.clear();

  // Fewer stops can break what more did not, say by a longer wait during a ride. Then the tour stays as it is.
  const double price = DropIdleRenewals(vehicles_[vehicle], scheduler_.Judge(vehicles_[vehicle], kept_).price);
  // Must run before SetTour, while `stops` still shows the old tour. Only requests are marked, so
  // a pair is queued once. The marks are cleared even if the tour stays, or they would carry over
  // into the next removal.
  for (const Stop stop : stops) {
    if (!IsOrder(stop) || !leaving_[stop]) continue;
    leaving_[stop] = false;
    if (price < kUnreachable) requests_.push_back(stop);
  }
  if (price < kUnreachable) solution_.SetTour(vehicle, kept_, price);
}

double Annealer::DropIdleRenewals(const Vehicle& vehicle, double price) {
  for (auto stop = kept_.begin(); stop != kept_.end();) {
    if (IsOrder(*stop)) {
      ++stop;
      continue;
    }
    // Taken out on trial, and put back in the same position if the tour breaks or costs more
    // without it. The loop goes on from the iterators that erase and insert return, since the old
    // ones are no longer valid.
    const Stop renewal = *stop;
    stop = kept_.erase(stop);
    if (const Verdict without = scheduler_.Judge(vehicle, kept_); !without.broken && !Exceeds(without.price, price)) {
      price = without.price;
    } else {
      stop = kept_.insert(stop, renewal) + 1;
    }
  }
  return price;
}

void Annealer::Recreate() {
  SortRequests();
  for (const Stop request : requests_) inserter_.Insert(solution_, request, Inserter::Effort::Quick);
}

/// At random, or by one of the things that make an order hard to place.
void Annealer::SortRequests() {
  // Stable, so that requests with equal keys keep their shuffled order.
  const auto sort_by = [&](const auto& key) { std::ranges::stable_sort(requests_, {}, key); };
  const auto call = [&](Stop order) -> const Call& { return model_.problem.orders[order].call; };
  const auto remoteness = [&](Stop order) {
    return model_.Between(vehicles_.front().start.place, call(order).place).time;
  };

  random_.Shuffle(requests_);
  // Of eight equal chances, two put the largest first, one each the farthest, the nearest, the
  // narrowest window and the most often left out, and two keep the shuffled order. Negated keys
  // sort downwards.
  switch (random_.Below(8)) {
    case 0:
    case 1:
      return sort_by([&](Stop order) { return -model_.Facts(order).size; });
    case 2:
      return sort_by([&](Stop order) { return -remoteness(order); });
    case 3:
      return sort_by(remoteness);
    case 4:
      return sort_by([&](Stop order) { return call(order).window.closes - call(order).window.opens; });
    case 5:
      return sort_by([&](Stop order) { return -absences_[order]; });
    default:
      return;
  }
}

}  // namespace trellion::engine::fleet
