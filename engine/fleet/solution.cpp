/*
 * Keeps a set of vehicle tours in step with a table of who serves each order, and lets a search
 * try changes and take them back. Both SetTour and Undo go through Install, which updates the
 * table, the served count and the goods totals and then has FindGaps rebuild the time bounds. A
 * trial runs from Mark through calls of SetTour to either Undo or the next Mark, which accepts the
 * changes.
 */
#include "engine/fleet/solution.h"

#include <algorithm>
#include <utility>

namespace trellion::engine::fleet {

Solution::Solution(const Model& model)
    : model_(&model),
      tours_(model.problem.vehicles.size()),
      vehicles_(model.problem.orders.size(), kUnserved),
      formers_(tours_.size()) {
  for (std::size_t vehicle = 0; vehicle < tours_.size(); ++vehicle) Install(vehicle, {}, 0);
}

void Solution::SetTour(std::size_t vehicle, std::span<const Stop> stops, double price) {
  // A vehicle saved since the mark is not saved again, so one slot per vehicle is enough.
  if (std::ranges::count(std::span(formers_).first(changed_), vehicle, &Former::vehicle) == 0) {
    Former& former = formers_[changed_++];
    former.vehicle = vehicle;
    former.stops = tours_[vehicle].stops;
    former.price = tours_[vehicle].price;
  }
  Install(vehicle, stops, price);
}

double Solution::Price() const {
  double price = 0;
  for (const Tour& tour : tours_) price += tour.price;
  return price;
}

void Solution::Mark() { changed_ = 0; }

void Solution::Undo() {
  for (const Former& former : std::span(formers_).first(changed_)) Install(former.vehicle, former.stops, former.price);
  changed_ = 0;
}

void Solution::Install(std::size_t vehicle, std::span<const Stop> stops, double price) {
  Tour& tour = tours_[vehicle];
  // Another tour may have claimed the order already, as when Undo first restores the tour it came
  // from; it must then keep that vehicle.
  for (const Stop stop : tour.stops)
    if (IsOrder(stop) && vehicles_[stop] == vehicle) vehicles_[stop] = kUnserved;
  served_ -= tour.order_count;

  tour.stops.assign(stops.begin(), stops.end());
  tour.price = price;
  tour.order_count = 0;
  tour.from_depot.assign(model_->dimensions, 0);
  for (const Stop stop : stops) {
    if (!IsOrder(stop)) continue;
    vehicles_[stop] = vehicle;
    ++tour.order_count;
    for (std::size_t i = 0; i < model_->dimensions; ++i) tour.from_depot[i] += model_->GoodsOf(stop, i).from_depot;
  }
  served_ += tour.order_count;
  FindGaps(model_->problem.vehicles[vehicle], tour);
}

void Solution::FindGaps(const Vehicle& vehicle, Tour& tour) const {
  const std::size_t count = tour.stops.size();
  const auto call_after = [&](std::size_t gap) -> const Call& {
    return gap < count ? model_->CallOf(vehicle, tour.stops[gap]) : vehicle.end;
  };

  tour.gaps.resize(count + 1);
  Place place = vehicle.start.place;
  double clock = vehicle.start.window.opens + vehicle.start.duration;
  for (std::size_t i = 0; i <= count; ++i) {
    const Call& call = call_after(i);
    // Without stops, the single gap carries a default Leg instead of the drive from start to end.
    const Leg leg = count == 0 ? Leg{} : model_->Between(place, call.place);
    // The latest arrival holds the leg's time until the pass backwards.
    tour.gaps[i] = {place, call.place, clock, leg.time, model_->Price(vehicle, leg)};
    clock = std::max(clock + leg.time, call.window.opens) + call.duration;
    place = call.place;
  }

  double latest_departure = kUnreachable;
  for (std::size_t i = count + 1; i-- > 0;) {
    const Call& call = call_after(i);
    // With a deadline of 100, a duration of 10 and a latest departure of 95, arrival must be by
    // min(100, 85) = 85. A leg of 20 before it then makes 65 the latest departure from the
    // previous place.
    const double latest_arrival = std::min(call.window.Deadline(), latest_departure - call.duration);
    latest_departure = latest_arrival - std::exchange(tour.gaps[i].latest_arrival, latest_arrival);
  }
}

}  // namespace trellion::engine::fleet
