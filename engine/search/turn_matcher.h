#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "engine/search/location.h"

namespace trellion::engine {

/// Recognises turns of any length in a path that is read arc by arc (the Aho-Corasick construction). A state stands for
/// the longest ending of the path with which some turn begins.
class TurnMatcher {
 public:
  using State = std::uint32_t;
  /// No turn begins with any ending of the path.
  static constexpr State kIdle = std::numeric_limits<State>::max();

  struct Price {
    double weight = 0;
    Totals totals;  ///< Empty for none.
  };
  struct Turn {
    std::vector<Arc> arcs;
    Price price;
  };

  TurnMatcher() = default;
  TurnMatcher(const std::vector<Turn>& turns, std::size_t arc_count);

  std::size_t StateCount() const { return prefixes_.size(); }
  State Next(State state, Arc arc) const {
    return state == kIdle && (first_arcs_.empty() || !first_arcs_[Index(arc)]) ? kIdle : Follow(state, arc);
  }
  /// The price of all turns that are completed on entering a state other than `kIdle`.
  const Price& PriceOf(State state) const { return prefixes_[state].price; }

 private:
  struct Prefix {
    State fallback = kIdle;  ///< The state of its longest proper ending.
    Price price;
  };

  State Follow(State state, Arc arc) const;

  std::vector<Prefix> prefixes_;
  std::unordered_map<std::uint64_t, State> extensions_;
  std::vector<bool> first_arcs_;
};

}  // namespace trellion::engine
