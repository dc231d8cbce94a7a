/*
 * Works out the tables that the search reads: legs in two layouts, kinds of vehicles, facts and
 * goods of each order, nearest neighbours, and average scales of speed and price. The constructor
 * fills them in an order that matters, since later steps read what earlier ones stored. The model
 * keeps a reference to the problem, which must therefore outlive it.
 */
#include "engine/fleet/model.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trellion::engine::fleet {
namespace {

constexpr std::size_t kNeighbours = 120;
constexpr std::size_t kNearNeighbours = 8;

// The longest list of quantities sets the count, and Amount reads 0 where another order's list is
// shorter.
std::size_t CountDimensions(const Problem& problem) {
  std::size_t count = 0;
  for (const Order& order : problem.orders) count = std::max({count, order.delivery.size(), order.pickup.size()});
  return count;
}

}  // namespace

Model::Model(const Problem& given) : problem(given), dimensions(CountDimensions(given)), facts_(given.orders.size()) {
  legs_.reserve(problem.times.size());
  for (std::size_t i = 0; i < problem.times.size(); ++i) legs_.push_back({problem.times[i], problem.distances[i]});
  // The outer loop runs over the destination, which gives the layout that Into expects. With 3
  // places, the leg from 2 to 1 is legs_[2 * 3 + 1] but legs_by_end_[1 * 3 + 2].
  for (Place to = 0; to < problem.place_count; ++to)
    for (Place from = 0; from < problem.place_count; ++from) legs_by_end_.push_back(Between(from, to));
  for (const Vehicle& vehicle : problem.vehicles)
    kinds_.push_back(static_cast<std::size_t>(std::ranges::find(problem.vehicles, vehicle) - problem.vehicles.begin()));
  // NotePairs overwrites whole entries of facts_, so it must come before NoteGoods, which reads
  // the partners and adds the sizes. MeasureScales needs the neighbours.
  NotePairs();
  NoteGoods();
  FindNeighbours();
  MeasureScales();
}

void Model::NotePairs() {
  for (const OrderPair& pair : problem.pairs) {
    const double direct =
        Between(problem.orders[pair.pickup].call.place, problem.orders[pair.delivery].call.place).time;
    facts_[pair.pickup] = {.partner = static_cast<Stop>(pair.delivery)};
    facts_[pair.delivery] = {static_cast<Stop>(pair.pickup), true, pair.max_ride_time, direct};
  }
}

// Goods that pass between the two orders of a pair touch no depot, so they are taken off
// from_depot and to_depot but stay in change. If 5 are picked up and 7 delivered, the delivery
// takes 7 - 5 = 2 from the depot, and the pickup brings 5 - 5 = 0 back.
void Model::NoteGoods() {
  for (std::size_t index = 0; index < problem.orders.size(); ++index) {
    const Order& order = problem.orders[index];
    OrderFacts& facts = facts_[index];
    for (std::size_t dimension = 0; dimension < dimensions; ++dimension) {
      const double delivery = Amount(order.delivery, dimension), pickup = Amount(order.pickup, dimension);
      Goods goods{pickup - delivery, delivery, pickup};
      if (facts.is_second) {
        goods.from_depot -= std::min(delivery, Amount(problem.orders[facts.partner].pickup, dimension));
      } else if (facts.partner != kNoOrder) {
        goods.to_depot -= std::min(pickup, Amount(problem.orders[facts.partner].delivery, dimension));
      }
      goods_.push_back(goods);
      facts.size = std::max({facts.size, delivery, pickup});
    }
  }
}

void Model::FindNeighbours() {
  Stops others(problem.orders.size());
  std::iota(others.begin(), others.end(), 0);
  const auto end = others.begin() + static_cast<std::ptrdiff_t>(std::min(kNeighbours, others.size()));
  for (const Order& order : problem.orders) {
    // The key -1 puts the order itself first, even before others at the same place, and the index
    // settles ties. Each sort only rearranges `others`, so it can start from the previous result.
    std::ranges::partial_sort(others, end, {}, [&](Stop other) {
      const Order& neighbour = problem.orders[other];
      return std::pair(&neighbour == &order ? -1 : Between(order.call.place, neighbour.call.place).time, other);
    });
    neighbours_.emplace_back(others.begin(), end);
  }
}

void Model::MeasureScales() {
  Leg sum;
  double span = 0, legs = 0;
  // Legs without a way are left out and do not count towards the 8 near neighbours, as a single
  // one would spoil every average.
  const auto add = [&](const Leg& leg) {
    if (leg.time == kUnreachable) return false;
    sum = {sum.time + leg.time, sum.distance + leg.distance};
    ++legs;
    return true;
  };
  for (std::size_t index = 0; index < problem.orders.size(); ++index) {
    const Order& from = problem.orders[index];
    // Orders at the same address say nothing of the scale.
    std::size_t counted = 0;
    for (const Stop neighbour : neighbours_[index]) {
      const Order& to = problem.orders[neighbour];
      const Leg leg = Between(from.call.place, to.call.place);
      if (leg.time == 0 || !add(leg)) continue;
      span += std::hypot(from.position.x - to.position.x, from.position.y - to.position.y);
      if (++counted == kNearNeighbours) break;
    }
  }
  // Without a usable leg the defaults stay, which avoids dividing by zero here and below.
  if (legs == 0) return;
  speed_ = sum.distance / sum.time;
  time_per_span_ = span > 0 ? sum.time / span : 0;
  for (const Vehicle& vehicle : problem.vehicles)
    usual_price_ += Price(vehicle, sum) / legs / static_cast<double>(problem.vehicles.size());
}

}  // namespace trellion::engine::fleet
