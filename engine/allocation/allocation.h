#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/search/cancel.h"
#include "engine/search/travel_rules.h"

namespace trellion::engine {

/// Below, f is the decay function of a cost.
enum class AllocationGoal {
  /// Serve the most weight that can be reached, at the least sum of weight times f to the nearest site.
  LeastImpedance,
  /// Have the most weight within the cutoff of a site; the least sum of weight times f breaks ties.
  MostCoverage,
  /// Cover all that any site could cover with the fewest sites, and then as `MostCoverage`.
  FewestSites,
  /// Draw the most weight, each demand sending the share 1 - f(cost) / f(cutoff) to its nearest site.
  MostAttendance,
  /// Win the most weight, each demand dividing itself among all open sites in proportion to attraction / f.
  MostMarketShare,
  /// Win at least the target share of all weight with the fewest sites, and then as `MostMarketShare`.
  TargetMarketShare,
  /// As `MostCoverage`, but each demand goes whole to one site, and no site takes more than its capacity.
  MostCapacitatedCoverage,
};

struct Decay {
  /// For a cost c and the parameter b: c, c to the power b, and e to the power b times c.
  enum class Kind { Linear, Power, Exponential };

  Kind kind = Kind::Linear;
  double parameter = 1;

  double operator()(double cost) const;
};

struct Demand {
  double weight = 1;
  double cutoff = kUnreachable;
  Decay decay = {};
};

struct Site {
  /// A competitor is always open, but matters only to the two market-share goals.
  enum class Role { Candidate, Required, Competitor };

  /// The cost between the site and one demand. Those beyond the demand's cutoff are ignored.
  struct Reach {
    std::uint32_t demand = 0;
    double cost = 0;
  };

  Role role = Role::Candidate;
  double attraction = 1;
  double capacity = kUnreachable;
  std::vector<Reach> reach = {};
};

struct AllocationProblem {
  AllocationGoal goal = AllocationGoal::LeastImpedance;
  std::vector<Site> sites;
  std::vector<Demand> demands;
  /// How many sites to open, the required ones included, unless the goal finds the number. Required sites are always
  /// opened, and no more can be opened than there are.
  std::size_t count = 1;
  double target_share = 0;  ///< From 0 to 1.
};

/// The part of a demand's weight that goes to a site.
struct Assignment {
  std::size_t demand = 0;
  std::size_t site = 0;
  double weight = 0;
  double cost = 0;
};

struct Allocation {
  std::vector<std::size_t> open_sites;  ///< Ascending; the required ones too, but no competitor.
  std::vector<Assignment> assignments;  ///< By demand and then site; those to competitors too.
  /// The share of all weight that the open sites get.
  double share = 0;
};

/// Exact where the choices are few; otherwise a bounded and repeatable search. Throws `Cancelled`.
Allocation Allocate(const AllocationProblem& problem, const CancelCheck& cancelled = {});

}  // namespace trellion::engine
