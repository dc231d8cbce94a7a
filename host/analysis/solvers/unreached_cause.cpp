/*
 * Words the message for a solve that reached nothing, after repeating a few of its searches
 * without cutoffs. `ExplainNothingReached` rules out one cause after another, and `AnyReached`
 * runs the searches for each.
 */
#include "host/analysis/solvers/unreached_cause.h"

#include <algorithm>

#include "engine/search/search.h"

namespace trellion {
namespace {

/// Enough to tell a cause that most origins share, while a search over a whole large network stays short.
constexpr std::size_t kOriginsTried = 8;

// At most the first eight of `rows` are tried, so with 20 origins the last 12 have no say. One
// target is enough for an answer, and the first origin that finds one ends the work.
bool AnyReached(const SolveNetwork& network, const Sites& origins, std::span<const std::size_t> rows,
                const Sites& targets, engine::Travel travel) {
  const engine::SearchSpace space(network.Model(), travel);
  std::vector<engine::Location> places;
  for (const std::size_t row : targets.Usable()) places.push_back(targets[row].location);
  const engine::Targets wanted(space, places);
  engine::Search search(space);
  return std::ranges::any_of(rows.first(std::min(rows.size(), kOriginsTried)), [&](std::size_t row) {
    return !search.FindTrips(origins[row].location, wanted, {.target_count = 1}).empty();
  });
}

engine::Travel Reversed(engine::Travel travel) {
  return travel == engine::Travel::FromOrigin ? engine::Travel::ToOrigin : engine::Travel::FromOrigin;
}

}  // namespace

String ExplainNothingReached(const SolveNetwork& network, const Sites& origins, std::span<const std::size_t> rows,
                             const Sites& targets, engine::Travel travel, bool had_cutoffs, EndNames names) {
  const String nothing = Concat(u"No ", names.target, u" is within reach of any ", names.origin);
  // This has to come before the reverse search, which would also succeed on two-way streets and so
  // blame the direction for what a cutoff did. Without cutoffs, the search would only repeat the
  // one that failed, so it is skipped.
  if (had_cutoffs && AnyReached(network, origins, rows, targets, travel))
    return nothing + u". Check the cutoffs: without them, a way is found.";
  if (AnyReached(network, origins, rows, targets, Reversed(travel)))
    return nothing +
           u": one-way streets or restrictions let travel between them go only the other way. Check the "
           u"travel direction and the restrictions.";
  return nothing +
         u": they lie on parts of the network that no open street joins. Check that the streets meet where "
         u"they should, and the restrictions and barriers.";
}

}  // namespace trellion
