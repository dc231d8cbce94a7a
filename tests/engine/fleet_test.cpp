/*
 * Tests PlanRoutes in two ways. Random problems go through a checker that replays each route from
 * the problem's own data, and small problems with distances that can be added up in the head have
 * one known answer. Both kinds start from OnPoints, whose fixed relation between time and distance
 * the checker relies on.
 */
#include "engine/fleet/fleet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/random.h"

namespace trellion::engine::fleet {
namespace {

constexpr double kRounding = 1e-6;

/// The depot is place 0, and each further point has an order. Distances are twice the times.
Problem OnPoints(const std::vector<Point>& points) {
  Problem problem{.place_count = points.size()};
  for (const Point& from : points) {
    for (const Point& to : points) {
      // The tables are filled row by row, so the way from one place to another is at from *
      // place_count + to.
      problem.times.push_back(std::hypot(from.x - to.x, from.y - to.y));
      problem.distances.push_back(2 * problem.times.back());
    }
  }
  // Order i is therefore at place i + 1, an offset to remember when a test changes a time or an
  // order by its index.
  for (Place place = 1; place < points.size(); ++place)
    problem.orders.push_back({.call = {place}, .position = points[place]});
  return problem;
}

Vehicle Van() { return {.start = {0, {0, 0}}, .end = {0}}; }

Problem RandomProblem(Random& random) {
  // The upper end is included: up_to(1) gives 0 or 1.
  const auto up_to = [&](std::size_t most) { return static_cast<double>(random.Below(most + 1)); };
  std::vector<Point> points(15);
  for (Point& point : points) point = {up_to(30), up_to(30)};
  Problem problem = OnPoints(points);
  for (Order& order : problem.orders) {
    const double opens = up_to(150);
    // The draws stand in braces, which are evaluated from left to right, so a seed gives the same
    // problem each time. The last one allows either no lateness or 15.
    order.call.window = {opens, opens + 30 + up_to(100), up_to(1) * 15};
    order.call.duration = up_to(6);
    (up_to(2) > 0 ? order.delivery : order.pickup) = {up_to(6), up_to(3)};
  }
  // Orders 0 and 1, and 2 and 3, become pairs: what the first picks up is what the second
  // delivers. Their own random goods are cleared first, so that a pair carries nothing to or from
  // the depot.
  for (std::size_t i = 0; i < 4; i += 2) {
    problem.pairs.push_back({i, i + 1, 60});
    problem.orders[i].delivery = problem.orders[i + 1].pickup = {};
    problem.orders[i].pickup = problem.orders[i + 1].delivery = {4, 1};
  }
  for (int i = 0; i < 3; ++i) {
    // The values follow the order of the fields in Vehicle. The first vehicle ends nowhere, so its
    // route has no way home, and it gets no renewals below.
    Vehicle vehicle{{0, {0, up_to(60)}, 3},
                    {i == 0 ? kNowhere : 0, {0, 260}, 2},
                    {8 + up_to(4), 6},
                    4 + random.Below(5),
                    170 + up_to(80),
                    200 + up_to(150),
                    up_to(50),
                    up_to(2),
                    up_to(1)};
    vehicle.breaks = {{{60, 90, i * 10.0}, 10}, {{150, 160}, 5}};
    if (i > 0) vehicle.renewals = {{0, {0, 200}, 4}};
    // There is one entry for each order, and about one in seven keeps the vehicle from that order.
    for (std::size_t order = 0; order < problem.orders.size(); ++order)
      vehicle.bars.push_back(up_to(6) == 0 ? kZone : Constraints{});
    vehicle.clustered = i == 1;
    problem.vehicles.push_back(vehicle);
  }
  return problem;
}

// A checker that works from the problem and the reported visits alone.

void CheckTimes(const Problem& problem, const Vehicle& vehicle, const Route& route) {
  const double start = route.visits.front().arrival, end = route.visits.back().departure;
  // The clock is the checker's own and is compared with each reported departure. The time driven
  // is summed until the next stop that has a place.
  double clock = start, driven = 0, distance = 0;
  Place place = vehicle.start.place;
  std::vector<bool> taken(vehicle.breaks.size());
  for (const Visit& visit : route.visits) {
    Call call = visit.kind == Visit::Kind::Start ? vehicle.start : vehicle.end;
    if (visit.kind == Visit::Kind::Order) call = problem.orders[visit.index].call;
    if (visit.kind == Visit::Kind::Renewal) call = vehicle.renewals[visit.index];
    driven += visit.travel_time;
    if (visit.kind == Visit::Kind::Break) {
      // A break has no place of its own, so the last place stays and the leg goes on after it. A
      // leg of 12 may come as 5 before the break and 7 after it.
      call = {place, vehicle.breaks[visit.index].window, vehicle.breaks[visit.index].duration};
      taken[visit.index] = true;
    } else {
      const double leg = call.place == kNowhere ? 0 : problem.times[place * problem.place_count + call.place];
      // Reads the sum and sets it back to zero for the next leg in one step.
      EXPECT_NEAR(std::exchange(driven, 0), leg, kRounding);
      distance += 2 * leg;
    }
    const double begin = std::max(clock + visit.travel_time, call.window.opens);
    EXPECT_LE(begin, call.window.closes + call.window.max_lateness + kRounding);
    // The assignment inside the check is what moves the clock on, so the line cannot be dropped as
    // a mere check.
    EXPECT_NEAR(visit.departure, clock = begin + call.duration, kRounding);
    place = call.place;
  }
  // A break may be left out if its window closes before the route starts or not before it ends. A
  // window from 60 to 90 is excused for a route that starts at 100 and for one that ends at 80.
  for (std::size_t i = 0; i < taken.size(); ++i)
    EXPECT_TRUE(taken[i] || vehicle.breaks[i].window.closes <= start ||
                vehicle.breaks[i].window.closes >= end - kRounding);
  EXPECT_LE(end - start, vehicle.max_duration + kRounding);
  EXPECT_LE(distance, vehicle.max_distance + kRounding);
  EXPECT_NEAR(route.cost, vehicle.use_cost + vehicle.time_rate * (end - start) + vehicle.distance_rate * distance,
              kRounding);
}

/// Each consignment is on board from one visit to another.
void CheckLoads(const Problem& problem, const Vehicle& vehicle, const Route& route) {
  const std::vector<Visit>& visits = route.visits;
  // Maps an order to its position among the visits. The count and the bars are checked first,
  // because the pairs are taken out of the map further down.
  std::map<std::size_t, std::size_t> at;
  for (std::size_t i = 0; i < visits.size(); ++i)
    if (visits[i].kind == Visit::Kind::Order) at[visits[i].index] = i;
  EXPECT_LE(at.size(), vehicle.max_orders);
  for (const auto& [order, i] : at) EXPECT_TRUE(vehicle.bars.empty() || !vehicle.bars[order]);

  std::vector<Quantities> loads(visits.size(), Quantities(2));
  // Adds goods to each visit from the first up to, but not including, the last, as they are
  // unloaded there. Loads only grow, so checking at each addition also covers the final sum.
  const auto carry = [&](const Quantities& goods, std::size_t from, std::size_t to) {
    for (; from < to; ++from)
      for (std::size_t d = 0; d < goods.size(); ++d) EXPECT_LE(loads[from][d] += goods[d], vehicle.capacity[d]);
  };
  for (const OrderPair& pair : problem.pairs) {
    ASSERT_EQ(at.count(pair.pickup), at.count(pair.delivery));
    if (!at.contains(pair.pickup)) continue;
    // Extracting both orders keeps the loop at the end from carrying their goods a second time, as
    // if they came from the depot.
    const std::size_t from = at.extract(pair.pickup).mapped(), to = at.extract(pair.delivery).mapped();
    EXPECT_LT(from, to);
    // Waiting at the delivery counts as riding: the ride ends when the service begins, not on
    // arrival.
    EXPECT_LE(visits[to].arrival + visits[to].wait - visits[from].departure, pair.max_ride_time + kRounding);
    carry(problem.orders[pair.pickup].pickup, from, to);
  }
  const auto is_depot = [&](std::size_t i) {
    return visits[i].kind != Visit::Kind::Order && visits[i].kind != Visit::Kind::Break;
  };
  // A delivery is on board since the last depot visit and a pickup until the next one, so a
  // renewal between two orders parts their loads. Both searches end, because a route begins with
  // its start and closes with its end.
  for (const auto& [order, i] : at) {
    std::size_t before = i, after = i;
    while (!is_depot(before)) --before;
    while (!is_depot(after)) ++after;
    carry(problem.orders[order].delivery, before, i);
    carry(problem.orders[order].pickup, i, after);
  }
}

std::vector<std::size_t> Orders(const Route& route) {
  std::vector<std::size_t> orders;
  for (const Visit& visit : route.visits)
    if (visit.kind == Visit::Kind::Order) orders.push_back(visit.index);
  return orders;
}

TEST(Fleet, BreaksNoConstraintOfRandomProblems) {
  Random random(11);
  std::map<Visit::Kind, int> seen;
  for (int trial = 0; trial < 8; ++trial) {
    const Problem problem = RandomProblem(random);
    const Plan plan = PlanRoutes(problem);
    std::vector<int> mentions(problem.orders.size());
    // An unserved order counts only if a reason is given, so one without a reason fails the
    // comparison below, as does one that is lost or served twice.
    for (const UnservedOrder& unserved : plan.unserved) mentions[unserved.order] += unserved.constraints != 0;
    for (std::size_t i = 0; i < plan.routes.size(); ++i) {
      // An unused vehicle has no visits, and CheckTimes reads the first and the last.
      if (plan.routes[i].visits.empty()) continue;
      CheckTimes(problem, problem.vehicles[i], plan.routes[i]);
      CheckLoads(problem, problem.vehicles[i], plan.routes[i]);
      for (const std::size_t order : Orders(plan.routes[i])) ++mentions[order];
      for (const Visit& visit : plan.routes[i].visits) ++seen[visit.kind];
    }
    EXPECT_EQ(mentions, std::vector(problem.orders.size(), 1));
  }
  // The 8 trials have 112 orders in all. Without this, a planner that served almost none would
  // break no constraint and pass.
  EXPECT_GT(seen[Visit::Kind::Order], 90);
  EXPECT_GT(seen[Visit::Kind::Renewal], 0);
}

TEST(Fleet, SaysWhatStoppedAnOrder) {
  // The order is 10 from the depot, so the round trip takes 20 and covers 40: limits of 19 and 39
  // are just too small, and a window that closes at 5 with 4 of lateness ends before the arrival
  // at 10. The way that is blocked is the one back to the depot, and it is reported alone although
  // the goods would not fit either.
  const std::pair<Constraint, void (*)(Problem&)> cases[] = {
      {kCapacity, [](Problem& p) { p.orders[0].delivery = {1}; }},
      {kOrderCount, [](Problem& p) { p.vehicles[0].max_orders = 0; }},
      {kTimeWindow,
       [](Problem& p) {
         p.orders[0].call.window = {0, 5, 4};
       }},
      {kDuration, [](Problem& p) { p.vehicles[0].max_duration = 19; }},
      {kDistance, [](Problem& p) { p.vehicles[0].max_distance = 39; }},
      {kSpecialty, [](Problem& p) { p.vehicles[0].bars = {kSpecialty}; }},
      {kNoWay, [](Problem& p) { p.times[2] = p.distances[2] = kUnreachable, p.orders[0].delivery = {1}; }},
      {kNoVehicle, [](Problem& p) { p.vehicles.clear(); }},
  };
  for (const auto& [constraint, change] : cases) {
    Problem problem = OnPoints({{0, 0}, {10, 0}});
    problem.vehicles = {Van()};
    change(problem);
    const Plan plan = PlanRoutes(problem);
    ASSERT_EQ(plan.unserved.size(), 1u) << constraint;
    EXPECT_EQ(plan.unserved[0].constraints, constraint);
  }
}

TEST(Fleet, WeighsLatenessAgainstDriving) {
  Problem problem = OnPoints({{0, 0}, {10, 0}, {20, 0}});
  problem.vehicles = {Van()};
  // With a way home both sequences would drive 40, and driving could not decide between them.
  problem.vehicles[0].end.place = kNowhere;
  problem.orders[0].call.duration = 5;
  problem.orders[1].call.window = {0, 20, kUnreachable};
  EXPECT_EQ(Orders(PlanRoutes(problem).routes[0]), (std::vector<std::size_t>{0, 1}));
  // The near order first drives 20 but reaches the far one at 25, which is 5 late. The far order
  // first is on time but drives 30. At a factor of 10 the lateness outweighs the 10 saved.
  problem.lateness_factor = 10;
  EXPECT_EQ(Orders(PlanRoutes(problem).routes[0]), (std::vector<std::size_t>{1, 0}));
}

TEST(Fleet, LetsNoBreakStopAnOrderThatItNeedNot) {
  const struct {
    const char* why;
    Window start;
    Window rest;
    double leaves;
    Visit::Kind second;
  } cases[] = {
      {"The break may be late.", {90, 90}, {100, 110, kUnreachable}, 90, Visit::Kind::Order},
      {"The route may begin after the break.", {0, 500}, {10, 20}, 90, Visit::Kind::Order},
      {"The break fits into the wait.", {60, 60}, {60, 200}, 60, Visit::Kind::Break},
  };
  for (const auto& [why, start, rest, leaves, second] : cases) {
    Problem problem = OnPoints({{0, 0}, {10, 0}});
    // Service must begin at exactly 100, so the vehicle leaves by 90 and is home at 140. Leaving
    // at 60 just meets the limit of 80, and the wait from 70 to 100 has room for the break of 15.
    // A start early enough for the break from 10 to 20 would exceed the limit.
    problem.orders[0].call = {1, {100, 100}, 30};
    problem.vehicles = {{.start = {0, start}, .end = {0}, .max_duration = 80, .breaks = {{rest, 15}}}};
    const Route route = PlanRoutes(problem).routes[0];
    ASSERT_EQ(Orders(route).size(), 1u) << why;
    CheckTimes(problem, problem.vehicles[0], route);
    EXPECT_EQ(route.visits[0].arrival, leaves) << why;
    EXPECT_EQ(route.visits[1].kind, second) << why;
  }
}

TEST(Fleet, LeavesLateRatherThanWaitAndTakesTheVehicleThatIsCheapestInAll) {
  Problem problem = OnPoints({{0, 0}, {10, 0}, {11, 0}, {12, 0}});
  for (Order& order : problem.orders) order.delivery = {1}, order.call.window.opens = 100;
  // For one order alone a van is cheaper, at 10 + 20 against 40 + 20 for the truck. For all three
  // the vans cost 96 and the truck 64, so the plan cannot be judged one order at a time.
  problem.vehicles.assign(4, {.start = {0, {0, 500}}, .end = {0}, .capacity = {1}, .use_cost = 10});
  problem.vehicles[3].capacity = {3};
  problem.vehicles[3].use_cost = 40;
  const Route truck = PlanRoutes(problem).routes[3];
  EXPECT_EQ(Orders(truck).size(), 3u);
  // This is 40 for using the truck and 24 for the time on the road. It leaves no room for waiting,
  // so the truck must set off at 90 and not at 0.
  EXPECT_EQ(truck.cost, 64);
  // A callback that returns true stops the planning with an exception, so the caller gets no
  // partial plan.
  EXPECT_THROW(PlanRoutes(problem, [] { return true; }), Cancelled);
}

}  // namespace
}  // namespace trellion::engine::fleet
