/*
 * Settles on which side vehicles pass the sites that rule out a U-turn but leave the side open.
 * `SettleHeadings` first follows the routes of a rough plan and lets the itinerary found along
 * them decide, then turns to weaker evidence for the sites still open. The passes work on pointers
 * into the same `FleetRows`, and `Settle` ignores a site that is no longer open, so the first
 * decision stands and the order of the passes matters.
 */
#include "host/analysis/solvers/fleet/fleet_headings.h"

#include <algorithm>
#include <vector>

#include "engine/search/itinerary.h"
#include "host/analysis/graph_places.h"

namespace trellion {
namespace {

using Kind = engine::fleet::Visit::Kind;

bool IsOpen(const Site& site) {
  return site.IsUsable() && site.curb == CurbApproach::NoUTurn && !site.location.junction;
}

// A depot where several routes renew is listed more than once. That does no harm, as `Settle`
// skips it once it is settled.
std::vector<Site*> OpenSites(FleetRows& rows) {
  std::vector<Site*> sites;
  for (std::size_t order = 0; order < rows.orders.size(); ++order) sites.push_back(&rows.order_sites[order]);
  for (const FleetRows::Route& route : rows.routes)
    for (const FleetRows::Renewal& renewal : route.renewals) sites.push_back(&rows.depot_sites[renewal.depot]);
  std::erase_if(sites, [](const Site* site) { return !IsOpen(*site); });
  return sites;
}

void Settle(Site& site, CurbApproach curb) {
  if (!IsOpen(site)) return;
  site.curb = curb;
  site.location.heading = HeadingFor(site.side, curb);
}

enum class Ends { Left, Settled };

/// The first and last sites are only left or only reached, which says less about how they can be passed.
void SettleAlong(engine::Search& search, const std::vector<Site*>& sites, Ends ends = Ends::Left) {
  if (std::ranges::none_of(sites, [](const Site* site) { return IsOpen(*site); })) return;
  std::vector<engine::Waypoint> waypoints;
  for (const Site* site : sites) waypoints.push_back({site->location, IsOpen(*site)});
  const std::vector<engine::Trip> trips = engine::FindItinerary(search, waypoints);
  // Each trip leads on from the site of the trip before. With sites A, B, C and D and
  // `Ends::Left`, B is settled by the first arc towards C, and C by the first arc towards D, while
  // A and D stay open.
  for (std::size_t i = 1; i < trips.size(); ++i) {
    // An empty path has no first or last arc to judge by.
    if (trips[i].path.empty()) continue;
    Site &from = *sites[trips[i - 1].target], &to = *sites[trips[i].target];
    if (i > 1 || ends == Ends::Settled) Settle(from, from.CurbFrom(trips[i].path.front().arc));
    if (ends == Ends::Settled) Settle(to, to.CurbFrom(trips[i].path.back().arc));
  }
}

std::vector<Site*> SitesOf(const engine::fleet::Route& planned, const FleetRows::Route& route,
                           const FleetProblem& problem, FleetRows& rows) {
  std::vector<Site*> sites;
  if (route.from_depot) sites.push_back(&rows.depot_sites[*route.from_depot]);
  for (const engine::fleet::Visit& visit : planned.visits) {
    // The plan numbers orders by the problem's own list, and `order_rows` leads back to the row.
    if (visit.kind == Kind::Order) sites.push_back(&rows.order_sites[problem.order_rows[visit.index]]);
    if (visit.kind == Kind::Renewal) sites.push_back(&rows.depot_sites[route.renewals[visit.index].depot]);
  }
  if (route.to_depot) sites.push_back(&rows.depot_sites[*route.to_depot]);
  return sites;
}

}  // namespace

bool HasOpenHeadings(FleetRows& rows) { return !OpenSites(rows).empty(); }

// Needs at least one route in `rows`, the first of them with a depot at one end, and planned
// routes in the same order as the rows.
void SettleHeadings(const engine::SearchSpace& space, const FleetProblem& problem,
                    const engine::fleet::Plan& rough_plan, const engine::CancelCheck& cancelled, FleetRows& rows) {
  engine::Search search(space);
  const auto settle_routes = [&](Ends ends) {
    for (std::size_t vehicle = 0; vehicle < rough_plan.routes.size(); ++vehicle) {
      engine::ThrowIfCancelled(cancelled);
      SettleAlong(search, SitesOf(rough_plan.routes[vehicle], rows.routes[vehicle], problem, rows), ends);
    }
  };
  settle_routes(Ends::Left);

  const FleetRows::Route& any_route = rows.routes.front();
  Site* const depot = &rows.depot_sites[any_route.from_depot ? *any_route.from_depot : *any_route.to_depot];
  // A site still open, such as an order that no route visits, becomes the middle stop of a round
  // trip from a depot.
  for (Site* const site : OpenSites(rows)) {
    engine::ThrowIfCancelled(cancelled);
    SettleAlong(search, {depot, site, depot});
  }
  // What is left cannot be passed at all, though a route may begin or end there.
  settle_routes(Ends::Settled);
  // Single trips to and from the depot are the last evidence. A site that neither settles is put
  // on the right.
  for (Site* const site : OpenSites(rows)) {
    SettleAlong(search, {depot, site}, Ends::Settled);
    SettleAlong(search, {site, depot}, Ends::Settled);
    Settle(*site, CurbApproach::OnTheRight);
  }
}

}  // namespace trellion
