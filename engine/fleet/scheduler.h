#pragma once

#include "engine/fleet/model.h"

namespace trellion::engine::fleet {

/// What the search makes of a route.
struct Verdict {
  Constraints broken = 0;       ///< The first that it breaks.
  double price = kUnreachable;  ///< Its cost with all penalties.
};

/// Drives a vehicle along given stops. This is the one judge of every constraint and cost; all shortcuts elsewhere only
/// decide what is worth showing to it. Each thread needs its own.
class Scheduler {
 public:
  explicit Scheduler(const Model& model) : model_(model), departures_(model.problem.orders.size()) {}

  Verdict Judge(const Vehicle& vehicle, std::span<const Stop> stops);
  /// For stops that break nothing.
  Route Describe(const Vehicle& vehicle, std::span<const Stop> stops);

  /// The stops looked at so far.
  std::size_t Work() const { return work_; }

 private:
  /// A vehicle on its way.
  struct Run {
    const Vehicle* vehicle;
    std::vector<Visit>* visits;
    double start;
    double clock = start;
    Place place = kNowhere;
    std::size_t next_break = 0;
    Leg driven = {};
    double waited = 0;
    double lateness = 0;
    double excess_ride = 0;
    /// How much later it could have started without being any later where that matters.
    double slack = kUnreachable;
    Constraints broken = 0;
  };

  Constraints CheckOrders(const Vehicle& vehicle, std::span<const Stop> stops) const;
  bool IsOverloaded(const Vehicle& vehicle, std::span<const Stop> stops, std::size_t dimension) const;
  double Surcharges(const Vehicle& vehicle, std::span<const Stop> stops) const;
  double Spread(const Vehicle& vehicle, std::span<const Stop> stops) const;

  void NoteDepotLoads(std::vector<Visit>& visits) const;

  Run DriveFromBestStart(const Vehicle& vehicle, std::span<const Stop> stops);
  Run DriveWithLeastWaiting(const Vehicle& vehicle, std::span<const Stop> stops, double earliest_start);
  Run Better(const Run& early, const Run& late) const;
  Run Drive(const Vehicle& vehicle, std::span<const Stop> stops, double start, std::vector<Visit>* visits = nullptr);
  void GoTo(Run& run, const Call& call, Visit::Kind kind, std::size_t index) const;
  void TakeBreaks(Run& run, Leg& leg, const Call& next, bool is_last) const;
  void NoteRide(Run& run, Stop order);
  static void Attend(Run& run, const Leg& leg, const Window& window, double duration, Visit::Kind kind,
                     std::size_t index);
  double PriceOf(const Run& run) const;

  const Model& model_;
  std::vector<double> departures_;  ///< By order; kept for the pickups of pairs.
  std::size_t work_ = 0;
};

}  // namespace trellion::engine::fleet
