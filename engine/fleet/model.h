#pragma once

#include <span>

#include "engine/fleet/fleet.h"

namespace trellion::engine::fleet {

/// One stop of a route: an order's index, or the complement of the index of one of the vehicle's renewals.
using Stop = std::int32_t;
using Stops = std::vector<Stop>;
inline constexpr Stop kNoOrder = -1;

constexpr bool IsOrder(Stop stop) { return stop >= 0; }
constexpr Stop RenewalStop(std::size_t index) { return ~static_cast<Stop>(index); }

struct Leg {
  double time = 0;
  double distance = 0;
};

/// A problem with all that the search looks up worked out once. It never changes, so all threads share it.
class Model {
 public:
  struct OrderFacts {
    Stop partner = kNoOrder;
    bool is_second = false;  ///< It is the delivery of a pair.
    double max_ride_time = kUnreachable;
    double direct_ride_time = 0;
    double size = 0;  ///< Its largest quantity.
  };

  /// What an order does to one dimension of the load.
  struct Goods {
    double change = 0;
    double from_depot = 0;
    double to_depot = 0;
  };

  explicit Model(const Problem& problem);

  const Problem& problem;
  const std::size_t dimensions;

  Leg Between(Place from, Place to) const {
    return from == kNowhere || to == kNowhere ? Leg{} : legs_[from * problem.place_count + to];
  }
  /// `Between(from, to)`, from a table in which the legs into one place lie together.
  Leg Into(Place to, Place from) const {
    return from == kNowhere || to == kNowhere ? Leg{} : legs_by_end_[to * problem.place_count + from];
  }
  const Call& CallOf(const Vehicle& vehicle, Stop stop) const {
    return IsOrder(stop) ? problem.orders[stop].call : vehicle.renewals[~stop];
  }
  const OrderFacts& Facts(Stop order) const { return facts_[order]; }
  const Goods& GoodsOf(Stop order, std::size_t dimension) const { return goods_[order * dimensions + dimension]; }

  /// A unit of driving time in this vehicle's money, however it is charged. Penalties are priced by it.
  double DrivingRate(const Vehicle& vehicle) const {
    const double rate = vehicle.time_rate + vehicle.distance_rate * speed_;
    return rate > 0 ? rate : 1;
  }
  /// What a leg counts for in the search. A vehicle that is charged for neither still prefers the quicker way.
  double Price(const Vehicle& vehicle, const Leg& leg) const {
    if (leg.time == kUnreachable) return kUnreachable;
    return (vehicle.time_rate + kTieBreak) * leg.time + vehicle.distance_rate * leg.distance;
  }
  /// The price of driving a distance between positions.
  double SpanPrice(const Vehicle& vehicle, double span) const { return span * time_per_span_ * DrivingRate(vehicle); }
  /// Leaving its area counts for several times the drive there and back.
  double StrayPrice(const Vehicle& vehicle, Stop order) const {
    constexpr double kReluctance = 6;
    return vehicle.strays.empty() ? 0 : kReluctance * SpanPrice(vehicle, vehicle.strays[order]);
  }
  /// The usual price of going from an order to one of its near neighbours.
  double UsualPrice() const { return usual_price_; }

  /// The orders nearest to this one, itself first.
  std::span<const Stop> Neighbours(Stop order) const { return neighbours_[order]; }
  /// The first vehicle that is like this one in every way.
  std::size_t Kind(std::size_t vehicle) const { return kinds_[vehicle]; }

  static constexpr double kTieBreak = 1e-6;

 private:
  void NotePairs();
  void NoteGoods();
  void FindNeighbours();
  void MeasureScales();

  std::vector<Leg> legs_;
  std::vector<Leg> legs_by_end_;
  std::vector<OrderFacts> facts_;
  std::vector<Goods> goods_;
  std::vector<Stops> neighbours_;
  std::vector<std::size_t> kinds_;
  double speed_ = 1;
  double time_per_span_ = 0;
  double usual_price_ = 0;
};

inline double Amount(const Quantities& quantities, std::size_t dimension) {
  return dimension < quantities.size() ? quantities[dimension] : 0;
}

/// Sums of times and quantities carry rounding, which must not break a limit that is met exactly.
inline bool Exceeds(double amount, double limit) { return amount > limit + 1e-7; }

}  // namespace trellion::engine::fleet
