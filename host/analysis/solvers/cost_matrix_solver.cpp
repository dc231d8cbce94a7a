/*
 * Finds the trips from each origin to its destinations and writes a ranked line for each. After
 * loading, the solve goes one of two ways: with batches, the rows of an origin are built beside
 * its search and stored together; otherwise each line is written as a row of its own. Both ways
 * mark an origin without trips as unreached and count ranks from 1. Flush, warnings, stores and
 * the test for an empty result are shared and follow the search.
 */
#include "host/analysis/solvers/line_shapes.h"
#include "host/analysis/solvers/plain_result.h"
#include "host/analysis/solvers/solve.h"
#include "host/analysis/solvers/trip_finder.h"
#include "host/analysis/solvers/unreached_cause.h"
#include "host/api/solvers.h"

namespace trellion {

HRESULT Solve(const SolveRequest& request, const CostMatrixSettings& settings, SolveOutcome* outcome) {
  TripLines lines;
  std::shared_ptr<const SolveNetwork> network;
  TripEnds origins;
  TripEnds destinations;
  RETURN_IF_FAILED(lines.Replace(request.context, analysis_class::kCostMatrixLines, u"OriginID", u"DestinationID"));
  RETURN_IF_FAILED(SolveNetwork::Open(request, Timing::Untimed, &network));
  RETURN_IF_FAILED(origins.Load(request, *network, analysis_class::kOrigins, u"DestinationsToFind"));
  RETURN_IF_FAILED(destinations.Load(request, *network, analysis_class::kDestinations));

  // Looked up once, as it is needed again for each line of the matrix.
  const std::int32_t rank_field = lines.Fields().Find(u"Rank");
  const TripRules rules{
      .cutoff = settings.cutoff, .count = settings.destination_count, .paths = PathsFor(settings.line_shape)};
  const TripFinder finder(*network, origins, destinations, rules);
  // Kept from before the search, which makes unreached origins unusable; the explanation at the
  // end needs all that were tried.
  const std::vector<std::size_t> searched = origins.Usable();
  if (lines.CanBatch(*network)) {
    // A matrix may have millions of lines, so they are made beside the searches, and the caller's thread only hands
    // them on to be stored.
    const std::unique_ptr<const RowBatch> empty = lines.MakeBatch();
    const double tolerance = SimplificationTolerance(*network);
    // Taken out beforehand, so that `make_lines` need not read `origins`, where `store_lines` sets
    // statuses in the meantime.
    const std::vector<TripLines::End> starts = TripLines::EndsOf(origins);
    const std::vector<TripLines::End> ends = TripLines::EndsOf(destinations);
    const auto make_lines = [&](std::size_t origin, const std::vector<engine::Trip>& trips) {
      // Each origin fills a batch of its own, so searches that run side by side share no rows.
      std::unique_ptr<RowBatch> rows = empty->MakeEmpty();
      std::int32_t rank = 0;
      for (const engine::Trip& trip : trips) {
        lines.Add(*rows, *network, starts[origin], ends[trip.target], trip, settings.line_shape, tolerance);
        rows->SetInteger(rank_field, ++rank);
      }
      return rows;
    };
    const auto store_lines = [&](std::size_t origin, std::unique_ptr<RowBatch> rows) {
      // The trips themselves do not get this far, so the row count tells whether there were any.
      // It must be read before the batch is moved.
      if (rows->Rows() == 0) origins[origin].status = LocationStatus::Unreached;
      return lines.InsertBatch(std::move(rows));
    };
    RETURN_IF_FAILED(finder.Run(searched, request.cancel, make_lines, store_lines));
  } else {
    const auto write_lines = [&](std::size_t origin, const std::vector<engine::Trip>& trips) {
      if (trips.empty()) origins[origin].status = LocationStatus::Unreached;
      std::int32_t rank = 0;
      for (const engine::Trip& trip : trips) {
        lines.Describe(*network, origins[origin], destinations[trip.target], trip, settings.line_shape);
        lines.Set(rank_field, ++rank);
        RETURN_IF_FAILED(lines.Insert());
      }
      return S_OK;
    };
    RETURN_IF_FAILED(finder.Run(searched, request.cancel, write_lines));
  }
  RETURN_IF_FAILED(lines.Flush());

  origins.WarnOfUnreached(request, u"has no destination within reach");
  RETURN_IF_FAILED(origins.Store());
  RETURN_IF_FAILED(destinations.Store());
  // Unreached origins are no longer usable, so this holds when none found a destination as well as
  // when none could be searched from. The statuses are already stored by then.
  if (origins.Usable().empty()) {
    const bool had_cutoffs = settings.cutoff || origins.AnyHasCutoff() || destinations.AnyHasCutoff();
    return Failure(solve_error::kNoSolution,
                   ExplainNothingReached(*network, origins, searched, destinations, rules.travel, had_cutoffs,
                                         {.origin = u"origin", .target = u"destination"}));
  }
  return Return(outcome, SolveOutcome{MakeObject<PlainResult>(), origins.AnyLeftOut() || destinations.AnyLeftOut()});
}

}  // namespace trellion
