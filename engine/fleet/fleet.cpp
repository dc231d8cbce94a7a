/*
 * Runs four independent searches in parallel and turns the best solution into a plan. One function
 * waits for the searches while polling for cancellation; the other describes each vehicle's tour
 * and asks what stands in the way of each order left out.
 */
#include "engine/fleet/fleet.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "engine/fleet/annealer.h"

namespace trellion::engine::fleet {
namespace {

/// Fixed, not the number of cores, so that every machine finds the same plan.
constexpr std::uint64_t kSearches = 4;

Solution BestOfSeveralSearches(const Model& model, const CancelCheck& cancelled) {
  std::vector<std::future<Solution>> searches;
  // Declared after the searches, so that every exit stops them before it waits for them.
  struct Stopper : std::stop_source {
    ~Stopper() { request_stop(); }
  } stopper;
  for (std::uint64_t seed = 1; seed <= kSearches; ++seed)
    searches.push_back(std::async(
        std::launch::async, [&model, seed, stop = stopper.get_token()] { return Annealer(model, seed).Run(stop); }));

  std::vector<Solution> solutions;
  for (std::future<Solution>& search : searches) {
    // Asks about cancellation at least once for each search, and about every 50 milliseconds while
    // one is still running.
    do ThrowIfCancelled(cancelled);
    while (search.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    solutions.push_back(search.get());
  }
  // IsBetter takes the place of less-than, so the minimum is the best. Results stand in order of
  // seed, not of finishing, so ties go to the lowest seed on every run.
  return *std::ranges::min_element(solutions, IsBetter);
}

}  // namespace

Plan PlanRoutes(const Problem& problem, const CancelCheck& cancelled) {
  const Model model(problem);
  // The annealer needs at least one vehicle, since it draws from them and measures remoteness from
  // the first.
  const Solution solution = problem.vehicles.empty() ? Solution(model) : BestOfSeveralSearches(model, cancelled);

  Plan plan;
  Scheduler scheduler(model);
  for (std::size_t vehicle = 0; vehicle < problem.vehicles.size(); ++vehicle)
    plan.routes.push_back(scheduler.Describe(problem.vehicles[vehicle], solution.Tours()[vehicle].stops));

  Random random(0);
  Inserter inserter(model, scheduler, random);
  for (Stop order = 0; order < std::ssize(problem.orders); ++order) {
    if (solution.VehicleOf(order) != Solution::kUnserved) continue;
    ThrowIfCancelled(cancelled);
    // Both orders of a pair are listed, but the question is put for the first, which stands for
    // the two.
    const Model::OrderFacts& facts = model.Facts(order);
    plan.unserved.push_back(
        {static_cast<std::size_t>(order), inserter.Obstacles(solution, facts.is_second ? facts.partner : order)});
  }
  return plan;
}

}  // namespace trellion::engine::fleet
