#pragma once

#include "engine/fleet/solution.h"
#include "engine/random.h"

namespace trellion::engine::fleet {

/// Puts a request where it adds least. Places are ranked by the driving that they add, and only the first few are shown
/// to the scheduler.
class Inserter {
 public:
  enum class Effort {
    Quick,     ///< Overlooks a place now and then, which varies the search, and soon gives up.
    Thorough,  ///< Fails only when there is no place.
  };

  Inserter(const Model& model, Scheduler& scheduler, Random& random)
      : model_(model), scheduler_(scheduler), random_(random) {}

  bool Insert(Solution& solution, Stop request, Effort effort);
  /// For a request that has no place.
  Constraints Obstacles(const Solution& solution, Stop request);

  std::size_t Work() const { return work_; }

 private:
  /// A gap in which an order could be on time.
  struct Opening {
    std::uint32_t gap;
    double detour;
  };

  struct Candidate {
    double estimate;
    std::uint32_t vehicle;
    std::uint32_t gap;
    std::uint32_t second_gap;  ///< For the delivery of a pair.
  };

  struct Insertion {
    double added = kUnreachable;
    std::size_t vehicle = 0;
    double price = 0;
    Stops stops;
  };

  bool InsertIntoChosen(Solution& solution, Stop request, Effort effort);
  bool HasWay(const Vehicle& vehicle, Stop request) const;
  Constraints RuleOut(const Vehicle& vehicle, const Tour& tour, Stop request) const;
  void FindOpenings(const Vehicle& vehicle, const Tour& tour, Stop order, std::vector<Opening>& openings);
  void AddCandidates(std::uint32_t index, const Tour& tour, Stop request, Effort effort);
  void MakeTrial(const Tour& tour, Stop request, const Candidate& candidate);
  Constraints Try(const Tour& tour, Stop request, const Candidate& candidate);
  Constraints JudgeTrial(const Tour& tour, std::size_t vehicle);

  const Model& model_;
  Scheduler& scheduler_;
  Random& random_;
  std::size_t work_ = 0;

  std::vector<Opening> openings_;
  std::vector<Opening> second_openings_;
  std::vector<Candidate> candidates_;
  std::vector<bool> kind_offered_;
  std::vector<bool> chosen_;  ///< By vehicle.
  Stops trial_;
  Insertion best_;
};

}  // namespace trellion::engine::fleet
