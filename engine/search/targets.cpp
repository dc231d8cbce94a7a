/*
 * Indexes targets by the junction from which a search makes its last step to them. The constructor
 * lists the approaches and sorts them by junction, which From relies on for its binary search;
 * AnyFrom answers from a bit for each junction.
 */
#include "engine/search/targets.h"

#include <algorithm>
#include <utility>

namespace trellion::engine {
namespace {

std::vector<Target> PlainTargets(std::span<const Location> locations) {
  std::vector<Target> targets;
  targets.reserve(locations.size());
  for (const Location& location : locations) targets.push_back({location});
  return targets;
}

}  // namespace

Targets::Targets(const SearchSpace& space, std::span<const Location> locations)
    : Targets(space, PlainTargets(locations)) {}

Targets::Targets(const SearchSpace& space, std::vector<Target> targets)
    : targets_(std::move(targets)), approached_from_(space.Network().JunctionCount()) {
  for (std::uint32_t target = 0; target < targets_.size(); ++target) {
    const Location& location = targets_[target].location;
    largest_cutoff_ = std::max(largest_cutoff_, targets_[target].cutoff);
    // A closed target keeps its number but gets no approach, so no search finds it. Its cutoff has
    // already counted towards the largest.
    if (!space.Model().IsOpen(location)) continue;
    if (location.junction) {
      approaches_.push_back({*location.junction, target, std::nullopt});
      continue;
    }
    any_has_heading_ |= location.heading != Heading::Either;
    // One approach for each arc that the heading admits, running from the arc's tail to the
    // target's fraction.
    for (const Arc arc : space.ArcsThrough(location))
      approaches_.push_back(
          {space.Network().Tail(arc), target, Stretch{arc, Stretch::Whole(arc).from, location.fraction}});
  }
  // Being stable, the sort leaves approaches from the same junction in the order of their targets.
  std::ranges::stable_sort(approaches_, {}, &Approach::junction);
  for (const Approach& approach : approaches_) approached_from_[Index(approach.junction)] = true;
}

std::span<const Targets::Approach> Targets::From(JunctionId junction) const {
  return std::ranges::equal_range(approaches_, junction, {}, &Approach::junction);
}

}  // namespace trellion::engine
