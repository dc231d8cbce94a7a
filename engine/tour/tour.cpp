/*
 * Orders the stops of a tour in two stages. The first ignores time and finds a light path over the
 * weights, with missing ways replaced by a finite penalty. If there are stop times and that path
 * arrives late anywhere, annealing starts from it and from a deadline order, and the best order
 * seen in either run is returned. Kept ends hold their places throughout.
 */
#include "engine/tour/tour.h"

#include <algorithm>
#include <numeric>

#include "engine/random.h"
#include "engine/tour/path_search.h"

namespace trellion::engine {
namespace {

using Order = std::vector<std::size_t>;

/// A weight above that of any tour that has a way for every leg.
double PenaltyForNoWay(const TourProblem& problem) {
  // Starting at 1 keeps the penalty above zero even if all weights are 0 or unreachable.
  double heaviest = 1;
  for (const double weight : problem.weights)
    if (weight < kUnreachable) heaviest = std::max(heaviest, weight);
  // With 4 stops and a heaviest leg of 10 the penalty is 80, while the three legs of a complete
  // tour weigh at most 30.
  return 2 * heaviest * static_cast<double>(problem.count);
}

Order LightestOrder(const TourProblem& problem, const CancelCheck& cancelled) {
  // An end that is not kept becomes a fixed end that is no stop, and lies at no distance from any.
  const std::size_t nowhere = problem.count;
  // FindLightPath fixes the first and last node of its table, so stops that must keep their ends
  // have to stand there. Three stops with neither end kept give the table 3, 0, 1, 2, 3; the path
  // 0, 2, 1, 3, 4 then maps back to the order 1, 0, 2.
  Order stops(problem.count);
  std::iota(stops.begin(), stops.end(), 0);
  if (!problem.keep_first) stops.insert(stops.begin(), nowhere);
  if (!problem.keep_last) stops.push_back(nowhere);

  const double no_way = PenaltyForNoWay(problem);
  std::vector<double> weights;
  weights.reserve(stops.size() * stops.size());
  for (const std::size_t from : stops)
    for (const std::size_t to : stops)
      weights.push_back(
          from == nowhere || to == nowhere ? 0 : std::min(no_way, problem.weights[from * problem.count + to]));

  Order order;
  for (const std::size_t node : FindLightPath(stops.size(), weights, cancelled))
    if (stops[node] != nowhere) order.push_back(stops[node]);
  return order;
}

/// Simulated annealing over moved and reversed segments. A change anywhere shifts all later arrivals, so each
/// candidate is driven from its start.
class WindowSearch {
 public:
  explicit WindowSearch(const TourProblem& problem)
      : problem_(problem), first_(problem.keep_first), movable_(problem.count - first_ - problem.keep_last) {}

  Order Run(const Order& lightest, const CancelCheck& cancelled) {
    best_ = lightest;
    best_cost_ = Drive(lightest);
    // Without lateness, time windows give no reason to leave the lightest order. Change also needs
    // at least two movable stops to draw from.
    if (best_cost_.lateness == 0 || movable_ < 2) return best_;

    Order by_deadline = lightest;
    std::stable_sort(At(by_deadline, 0), At(by_deadline, movable_),
                     [&](std::size_t a, std::size_t b) { return problem_.stops[a].closes < problem_.stops[b].closes; });
    for (const Order& start : {by_deadline, lightest}) Anneal(start, cancelled);
    return best_;
  }

 private:
  static constexpr std::size_t kStepsPerPair = 600;
  static constexpr std::size_t kMostWork = 300'000'000;
  static constexpr double kLastCooling = 0.005;
  /// Lateness is cheap at first, so that the search can pass through late orders, and outweighs all else in the end.
  static constexpr double kLastLatenessFactor = 1000;

  // Compared field by field in this order, so one gap fewer outweighs any lateness, and lateness
  // any weight. Reordering the fields would change which tour is best.
  struct Cost {
    std::size_t gaps = 0;
    double lateness = 0;
    double weight = 0;
    double driving = 0;

    auto operator<=>(const Cost&) const = default;
  };

  Order::iterator At(Order& order, std::size_t movable) const {
    return order.begin() + static_cast<std::ptrdiff_t>(first_ + movable);
  }

  Cost Drive(const Order& order) const {
    Cost cost;
    // Without a start time the clock begins at minus infinity, so the first stop is never late and
    // service begins when it opens.
    double clock = problem_.start_time.value_or(-kUnreachable);
    for (std::size_t i = 0; i < order.size(); ++i) {
      const std::size_t leg = i == 0 ? 0 : order[i - 1] * problem_.count + order[i];
      if (i > 0 && problem_.weights[leg] == kUnreachable) {
        // A missing leg adds no weight or time; the clock simply runs on from the stop before.
        ++cost.gaps;
      } else if (i > 0) {
        cost.weight += problem_.weights[leg];
        cost.driving += problem_.travel_times[leg];
        clock += problem_.travel_times[leg];
      }
      const TourStop& stop = problem_.stops[order[i]];
      if (clock > stop.closes) cost.lateness += clock - stop.closes;
      // For a stop open from 60 to 90 that takes 5, arriving at 50 means leaving at 65; arriving
      // at 100 adds 10 of lateness and means leaving at 105.
      clock = std::max(clock, stop.opens) + stop.duration;
    }
    return cost;
  }

  void Change(Order& order) {
    const std::size_t low = random_.Below(movable_ - 1);
    const std::size_t reach = random_.Below(2) ? movable_ : 8;
    // Keeps the segment within the movable stops: with 10 of them and low at 7, the length is 2 or
    // 3. The shorter reach limits it to 9 stops.
    const std::size_t length = 2 + random_.Below(std::min(reach, movable_ - low - 1));
    const std::size_t moved = 1 + random_.Below(std::min<std::size_t>(3, length - 1));
    const auto begin = At(order, low), end = At(order, low + length);
    switch (random_.Below(4)) {
      case 0:
        return std::reverse(begin, end);
      case 1:
        return std::iter_swap(begin, end - 1);
      default:
        // Carries up to three stops from one end of the segment to the other: A B C D becomes B C
        // D A or D A B C when one moves.
        std::rotate(begin, At(order, low + (random_.Below(2) ? moved : length - moved)), end);
    }
  }

  void Anneal(Order order, const CancelCheck& cancelled) {
    Cost cost = Drive(order);
    const double usual_leg = cost.weight / static_cast<double>(problem_.count);
    // Converts time into weight, so that lateness and weight can be added whatever their units.
    const double weight_of_time = cost.weight > 0 && cost.driving > 0 ? cost.weight / cost.driving : 1;
    // Each step drives the whole order, so the cap bounds steps times stops. Ten movable stops out
    // of 10 get 60,000 steps; 100 out of 100 are cut from 6,000,000 to 3,000,000.
    const std::size_t steps = std::min(kStepsPerPair * movable_ * movable_, kMostWork / problem_.count);
    Order changed;
    for (std::size_t step = 0; step < steps; ++step) {
      if (step % 1024 == 0) ThrowIfCancelled(cancelled);
      Change(changed = order);
      const Cost next = Drive(changed);
      // The best order is judged by the strict comparison, apart from the looser test below that
      // decides where the search goes on.
      if (next < best_cost_) {
        best_ = changed;
        best_cost_ = next;
      }
      const double progress = static_cast<double>(step) / static_cast<double>(steps);
      // Halfway through, lateness counts about 5.6 times its worth in weight, and the scale of the
      // tolerance has shrunk to about 0.14 of a usual leg.
      const double lateness_factor = weight_of_time * std::pow(kLastLatenessFactor, progress * progress);
      const double rise = next.weight - cost.weight + lateness_factor * (next.lateness - cost.lateness);
      const double tolerance = random_.Tolerance(2 * usual_leg * std::pow(kLastCooling, progress));
      // Closing a gap is accepted at any rise, and opening one is never accepted.
      if (next.gaps < cost.gaps || (next.gaps == cost.gaps && rise <= tolerance)) {
        order.swap(changed);
        cost = next;
      }
    }
  }

  const TourProblem& problem_;
  const std::size_t first_;
  const std::size_t movable_;
  Random random_{1};
  Order best_;
  Cost best_cost_;
};

}  // namespace

std::vector<std::size_t> FindBestOrder(const TourProblem& problem, const CancelCheck& cancelled) {
  // Gives an empty order for no stops and just stop 0 for one.
  if (problem.count < 2) return Order(problem.count);
  const Order lightest = LightestOrder(problem, cancelled);
  return problem.stops.empty() ? lightest : WindowSearch(problem).Run(lightest, cancelled);
}

}  // namespace trellion::engine
