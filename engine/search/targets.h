#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/search/search_space.h"

namespace trellion::engine {

struct Target {
  Location location;
  /// The most that this target may cost, surcharge included.
  double cutoff = kUnreachable;
  /// Impedance of the target's own, not negative. It counts for rank and cutoffs, but is not in the totals.
  double surcharge = 0;
};

/// The places that searches look for, indexed by the junctions they are reached from. Threads may share it.
class Targets {
 public:
  /// A way to reach a target from a junction.
  struct Approach {
    JunctionId junction;
    std::uint32_t target;
    std::optional<Stretch> stretch;  ///< As the search sees it; none for a target at the junction.
  };

  Targets(const SearchSpace& space, std::vector<Target> targets);
  Targets(const SearchSpace& space, std::span<const Location> locations);

  std::size_t Count() const { return targets_.size(); }
  const Target& operator[](std::size_t target) const { return targets_[target]; }
  bool AnyHasHeading() const { return any_has_heading_; }
  double LargestCutoff() const { return largest_cutoff_; }

  bool AnyFrom(JunctionId junction) const { return approached_from_[Index(junction)]; }
  std::span<const Approach> From(JunctionId junction) const;

 private:
  std::vector<Target> targets_;
  std::vector<Approach> approaches_;
  std::vector<bool> approached_from_;
  bool any_has_heading_ = false;
  double largest_cutoff_ = 0;
};

}  // namespace trellion::engine
