/*
 * Turns the solved routes of a context into directions items with text, shape, times and notes.
 * Narrate picks the routes, reads the names of the streets they use and prepares one
 * ManeuverFinder, which has to be done before any route is told. A RouteNarrator per route then
 * alternates stops and travel, adds up the totals and trims the items to the output type. The
 * routes are told in parallel against shared const data, and each result is projected and passed
 * to the consumer, whose failure ends the work.
 */
#include "host/analysis/directions/narrator.h"

#include <algorithm>
#include <utility>

#include "engine/search/parallel.h"
#include "host/analysis/directions/maneuvers.h"
#include "host/analysis/directions/wording.h"
#include "host/analysis/solvers/cancellable.h"
#include "host/analysis/solvers/line_shapes.h"
#include "host/api/traversal.h"

namespace trellion::directions {
namespace {

using Output = DirectionsOutputType;
using TextType = DirectionsTextType;

/// Turns one route into items.
class RouteNarrator {
 public:
  // Keeps references to all four arguments, so they must outlive the narrator.
  RouteNarrator(const SolveNetwork& network, const ManeuverFinder& finder, const DirectionsSettings& settings,
                const SolvedRoute& route)
      : network_(network), finder_(finder), settings_(settings), route_(route), directions_{route.id, route.name} {}

  /// Touches no host object that changes, so that routes can be told side by side. The shapes are still in the
  /// network's spatial reference.
  RouteDirections Tell() && {
    // Visits A, B and C give the items of stop A, the travel A to B, stop B, the travel B to C and
    // stop C. The path of a visit is the one that leads to it, so the first visit's path is not
    // told.
    for (std::size_t visit = 0; visit < route_.visits.size(); ++visit) {
      if (visit > 0) AddTravel(route_.visits[visit - 1], route_.visits[visit]);
      AddStop(visit);
    }
    // The totals are taken before the items are trimmed or dropped, so a summary without items
    // still has its length and minutes.
    for (DirectionsItem& item : directions_.items) {
      directions_.length += item.length;
      directions_.minutes += item.minutes;
      Finish(item);
    }
    if (settings_.output_type == Output::SummaryOnly) directions_.items.clear();
    return std::move(directions_);
  }

 private:
  static std::optional<Date> Local(const std::optional<Moment>& moment) {
    return moment ? std::optional(moment->local) : std::nullopt;
  }

  // The reference points into the items vector and holds only until the next item is added.
  DirectionsItem& AddItem(Maneuver maneuver, String text, Shape line) {
    DirectionsItem& item = directions_.items.emplace_back(DirectionsItem{maneuver, std::move(text)});
    item.geometry = MakeGeometry(std::move(line), network_.SpatialReference());
    return item;
  }

  // The shape is a line from the site's point to itself, so that a stop has a line geometry as the
  // travel items do.
  DirectionsItem& AddStopItem(Maneuver maneuver, String text, const Site& site, const std::optional<Moment>& moment) {
    DirectionsItem& item =
        AddItem(maneuver, std::move(text), LineShape({site.point, site.point}, network_.Graph().HasZ()));
    item.time = Local(moment);
    item.stop_class = site.class_name;
    item.stop_id = site.id;
    return item;
  }

  // The first visit gets a single Depart item, which bears the arrival time and any wait and stay.
  // Later visits get an Arrive item, and some of them a second item for leaving.
  void AddStop(std::size_t index) {
    const Visit& visit = route_.visits[index];
    const bool is_last = index + 1 == route_.visits.size();
    DirectionsItem& item =
        index == 0 ? AddStopItem(Maneuver::Depart, DepartureText(visit.site.Label(), true), visit.site, visit.arrival)
                   : AddStopItem(Maneuver::Arrive, ArrivalText(visit, ArrivalCurb(route_, index), is_last), visit.site,
                                 visit.arrival);
    // Comes to 0 when there is no time attribute, because the finder then multiplies by 0 minutes
    // per unit.
    const double stay = finder_.MinutesAt(visit.site);
    item.minutes = visit.wait_minutes + stay;

    // Windows are kept in UTC and shown in the local time of the site.
    const auto local = [&](std::optional<Date> utc) {
      return utc ? std::optional(network_.Zones().ToLocal(*utc, visit.site.location)) : std::nullopt;
    };
    // A window without width at the first stop only says when the route begins.
    if (index == 0 ? visit.window.start != visit.window.end : visit.window.start || visit.window.end)
      item.notes.push_back({TextType::TimeWindow, WindowText(local(visit.window.start), local(visit.window.end))});
    for (const auto& [type, minutes] : {std::pair{TextType::Wait, visit.wait_minutes},
                                        {TextType::Lateness, visit.late_minutes},
                                        {TextType::Service, stay}}) {
      if (minutes > 0 && settings_.report_time) item.notes.push_back({type, StopDurationText(type, minutes)});
    }
    // This comes last because adding an item may move the vector and leave `item` dangling. No
    // leaving is told after a waypoint or a break, nor when a break comes next. The new item is
    // given no minutes, as the stay is already counted on the arrival.
    if (index > 0 && !is_last && visit.kind == StopKind::Stop && route_.visits[index + 1].kind != StopKind::Break)
      AddStopItem(Maneuver::Depart, DepartureText(visit.site.Label(), false), visit.site, visit.departure);
  }

  // Tells the travel run by run, with `elapsed` as the minutes from the departure to the start of
  // the current run. Leaving at 09:00 with runs of 4 and 6 minutes, the second item is timed
  // 09:04, and a border 2 minutes into it 09:06.
  void AddTravel(const Visit& from, const Visit& to) {
    double elapsed = 0;
    for (const Run& run : finder_.Divide(to.path)) {
      // Reads `elapsed` by reference, so it must be called before the run's own minutes are added.
      // The time zone is that of the run's first edge, even for a border further on. A run has at
      // least one stretch, since the finder adds one as soon as it starts a run.
      const auto time_after = [&](double minutes) -> std::optional<Date> {
        if (!from.departure) return std::nullopt;
        const engine::Location place = engine::Location::On(engine::EdgeOf(run.path.front().arc), 0);
        return network_.Zones().ToLocal(AddMinutes(from.departure->utc, elapsed + minutes), place);
      };
      Shape line = StreetLine(network_.Graph(), run.path);
      Simplify(network_, line);
      DirectionsItem& item = AddItem(run.maneuver, RunText(run, StyleOf(settings_)), std::move(line));
      // The finder measures in meters. The conversion is done here, so the route's total is in the
      // units of the settings too.
      item.length = ConvertUnits(run.meters, NetworkUnits::Meters, settings_.length_units);
      item.minutes = run.minutes;
      item.time = time_after(0);
      if (!run.street.empty()) item.notes.push_back({TextType::StreetName, run.street});
      for (const Run::Border& border : run.borders)
        item.events.push_back({time_after(border.minutes), {{TextType::General, BorderText(border.area)}}});
      elapsed += run.minutes;
    }
  }

  /// Gives an item as much as the output type calls for.
  void Finish(DirectionsItem& item) const {
    const Output output = settings_.output_type;
    if (output == Output::InstructionsOnly) {
      item.geometry = nullptr;
      item.notes.clear();
    }
    // Border events are kept for Standard and Complete alone.
    if (output != Output::Standard && output != Output::Complete) item.events.clear();
    if (output == Output::Complete || output == Output::CompleteNoEvents) {
      // A stop id marks a stop, which has no length or travel time to note. The clock time below
      // is noted for stops and travel alike.
      if (!item.stop_id) item.notes.push_back({TextType::Length, LengthText(item.length, settings_.length_units)});
      if (!item.stop_id && settings_.report_time) item.notes.push_back({TextType::Time, DurationText(item.minutes)});
      if (item.time && settings_.report_time) item.notes.push_back({TextType::ClockTime, ClockText(*item.time)});
    }
  }

  const SolveNetwork& network_;
  const ManeuverFinder& finder_;
  const DirectionsSettings& settings_;
  const SolvedRoute& route_;
  RouteDirections directions_;
};

/// Puts the shapes into the spatial reference that the settings ask for.
HRESULT Project(RouteDirections& directions, ISpatialReference* reference) {
  for (DirectionsItem& item : directions.items) {
    // Holds a second reference to the old shape, because the member that owns it is also where the
    // result goes.
    const ComPtr<IGeometry> geometry = item.geometry;
    RETURN_IF_FAILED(ProjectGeometry(geometry.Get(), reference, &item.geometry));
  }
  return S_OK;
}

// The result may itself hold the context in which the routes were solved, and then that context's
// result is used. Returns null when there is no such context or its result has no solved routes.
ComPtr<ISolvedRoutes> SolvedRoutesOf(INetworkContext& context) {
  const auto holder = As<IRouteContextHolder>(context.Result());
  const ComPtr<INetworkContext> routes = holder ? holder->RouteContext() : &context;
  return routes ? As<ISolvedRoutes>(routes->Result()) : nullptr;
}

// Without a name in the settings, the cost that the network uses as its clock is taken. If there
// is none either, the name stays empty and the directions are made without times. A name that is
// unknown or not in units of time is an error.
HRESULT ChooseTimeAttribute(const SolveNetwork& network, const DirectionsSettings& settings, String* name) {
  *name = settings.time_attribute;
  if (name->empty()) return network.ClockCost() ? Return(name, network.CostAttributes()[*network.ClockCost()]) : S_OK;
  const NetworkAttribute* attribute = network.Definition().FindAttribute(*name);
  if (attribute && IsTime(attribute->units)) return S_OK;
  return Failure(E_INVALIDARG, Concat(u"Directions cannot be timed by \"", *name,
                                      u"\": the network has no time attribute of that name."));
}

}  // namespace

HRESULT RequireDirections(const NetworkDefinition& network) {
  if (network.type == NetworkType::Service) return S_OK;
  if (network.directions && !network.directions->length_attribute.empty()) return S_OK;
  return Failure(kNoDirectionsSupport,
                 u"The network has no directions settings. Add a Directions element to its template.");
}

HRESULT Narrate(INetworkContext& context, const DirectionsSettings& settings, std::span<const ObjectId> route_ids,
                ITrackCancel* cancel, const DirectionsConsumer& take) {
  const ComPtr<ISolvedRoutes> solved = SolvedRoutesOf(context);
  if (!solved) return Failure(E_UNEXPECTED, u"The analysis has no routes to give directions for. Solve it first.");
  const SolveNetwork& network = solved->Network();
  RETURN_IF_FAILED(RequireDirections(network.Definition()));

  const PackedRoutes& routes = solved->Routes();
  std::vector<std::size_t> chosen;
  for (std::size_t index = 0; index < routes.Count(); ++index) {
    const ObjectId id = routes.Outline(index).id;
    // The chosen routes keep the order of the result, not that of the ids. With routes 3, 5 and 7,
    // the ids 7, 3, 7, 9 choose 3 and then 7: a repeated id adds nothing, and an unknown one is
    // passed over.
    if (route_ids.empty() || std::ranges::find(route_ids, id) != route_ids.end()) chosen.push_back(index);
  }

  Streets streets;
  // Must cover every edge of the chosen routes, because the finder looks streets up with at(),
  // which throws for a missing feature.
  RETURN_IF_FAILED(ReadStreets(network, routes, chosen, &streets));
  String time_attribute;
  RETURN_IF_FAILED(ChooseTimeAttribute(network, settings, &time_attribute));
  ManeuverFinder finder(network, streets);
  RETURN_IF_FAILED(finder.Prepare(time_attribute));

  // A route's directions take much more room than the route, so they are told a few at a time, on all cores.
  HRESULT outcome = S_OK;
  // `job` counts within `chosen`, not within all routes. The unpacked route lives just as long as
  // the call, which is enough because the directions are returned by value.
  const auto tell = [&](std::size_t job) {
    const SolvedRoute route = routes.Route(chosen[job]);
    return RouteNarrator(network, finder, settings, route).Tell();
  };
  // Projecting waits until here because it uses host objects, which `tell` must leave alone while
  // other routes are being told. The first failure is kept in `outcome`, and the false that it
  // returns stops the rest.
  const auto hand_over = [&](std::size_t, RouteDirections directions) {
    outcome = Project(directions, settings.spatial_reference.Get());
    if (SUCCEEDED(outcome)) outcome = take(std::move(directions));
    return SUCCEEDED(outcome);
  };
  return RunCancellable(cancel, [&](const engine::CancelCheck& cancelled) {
    engine::WorkInParallel(chosen.size(), tell, hand_over, cancelled);
    return outcome;
  });
}

// Collects the routes in a vector that is emptied first. After a failure, it still holds the
// routes that were taken before it.
HRESULT Narrate(INetworkContext& context, const DirectionsSettings& settings, std::span<const ObjectId> route_ids,
                ITrackCancel* cancel, std::vector<RouteDirections>* directions) {
  directions->clear();
  return Narrate(context, settings, route_ids, cancel, [directions](RouteDirections route) {
    directions->push_back(std::move(route));
    return S_OK;
  });
}

}  // namespace trellion::directions
