#pragma once

#include <vector>

#include "host/analysis/directions/street_names.h"
#include "host/analysis/solvers/solve_network.h"
#include "host/api/directions.h"

namespace trellion::directions {

/// A maneuver, and the travel from there to the next.
struct Run {
  struct Border {
    String area;     ///< The one that is entered.
    double minutes;  ///< From the start of the run.
  };

  Maneuver maneuver = Maneuver::Head;
  String street;             ///< After a roundabout, the one that it is left by.
  bool same_street = false;  ///< Whether it keeps the name of the run before it.
  double bearing = 0;        ///< At its start, in degrees clockwise from north.
  int exit = 0;              ///< Of a roundabout, from 1; 0 when the leg ends in it.
  engine::Path path;
  double meters = 0;
  double minutes = 0;
  std::vector<Border> borders;
};

/// Divides paths at the places where a driver needs to be told something.
class ManeuverFinder {
 public:
  ManeuverFinder(const SolveNetwork& network, const Streets& streets) : network_(network), streets_(streets) {}

  /// `time_attribute` may be empty, and then all takes no time.
  HRESULT Prepare(const String& time_attribute);

  std::vector<Run> Divide(const engine::Path& path) const;
  /// The minutes that a visit to the site takes.
  double MinutesAt(const Site& site) const;

 private:
  const Street& StreetOf(engine::Arc arc) const;
  bool IsRoundabout(engine::Arc arc) const;
  double TurnAngle(engine::Arc from, engine::Arc onto) const;
  std::vector<engine::Arc> OtherWays(engine::Arc from, engine::Arc onto) const;
  std::optional<Maneuver> ManeuverBetween(engine::Arc from, engine::Arc onto, const String& street) const;
  void Enter(engine::Arc arc, std::vector<Run>& runs) const;

  const SolveNetwork& network_;
  const Streets& streets_;
  Costs costs_;  ///< The length attribute, and then any time attribute.
  double meters_per_unit_ = 1;
  double minutes_per_unit_ = 0;
  AttributeColumns road_classes_;
};

}  // namespace trellion::directions
