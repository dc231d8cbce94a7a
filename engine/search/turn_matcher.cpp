/*
 * Builds a trie of turn prefixes, with fallbacks between them, and walks it arc by arc. Each
 * state's price already includes the turns that end in its fallbacks, so a reader needs one lookup
 * per state entered.
 */
#include "engine/search/turn_matcher.h"

#include <algorithm>

namespace trellion::engine {
namespace {

// The state fills the upper 32 bits, so an arc's index must fit in the lower 32.
std::uint64_t Key(TurnMatcher::State state, Arc arc) { return std::uint64_t{state} << 32 | Index(arc); }

void Charge(const TurnMatcher::Price& price, TurnMatcher::Price& sum) {
  sum.weight += price.weight;
  sum.totals.resize(std::max(sum.totals.size(), price.totals.size()));
  Add(price.totals, sum.totals);
}

}  // namespace

TurnMatcher::TurnMatcher(const std::vector<Turn>& turns, std::size_t arc_count)
    : first_arcs_(turns.empty() ? 0 : arc_count) {
  struct Reading {
    const Turn* turn;
    State state;
  };
  std::vector<Reading> unfinished;
  for (const Turn& turn : turns) {
    unfinished.push_back({&turn, kIdle});
    // Next uses this to dismiss most arcs without hashing. Every turn needs at least one arc.
    first_arcs_[Index(turn.arcs.front())] = true;
  }

  // Shorter prefixes come first, because a longer one falls back on them and inherits their prices.
  for (std::size_t depth = 0; !unfinished.empty(); ++depth) {
    for (auto& [turn, state] : unfinished) {
      const Arc arc = turn->arcs[depth];
      const auto [extension, is_new] = extensions_.try_emplace(Key(state, arc), static_cast<State>(prefixes_.size()));
      if (is_new) {
        // For turns a-b-c and b-c, the state for a-b falls back on b; following c from there gives
        // b-c, so a-b-c starts with the price of b-c. A single arc has no shorter ending and must
        // not look itself up.
        const State fallback = state == kIdle ? kIdle : Follow(prefixes_[state].fallback, arc);
        prefixes_.push_back({fallback, fallback == kIdle ? Price{} : PriceOf(fallback)});
      }
      state = extension->second;
      // Adds to what was inherited, so identical turns sum their prices.
      if (depth + 1 == turn->arcs.size()) Charge(turn->price, prefixes_[state].price);
    }
    // Keeps arcs[depth] in range for the next round.
    std::erase_if(unfinished, [depth](const Reading& reading) { return depth + 1 == reading.turn->arcs.size(); });
  }
}

TurnMatcher::State TurnMatcher::Follow(State state, Arc arc) const {
  for (;; state = prefixes_[state].fallback) {
    if (const auto extension = extensions_.find(Key(state, arc)); extension != extensions_.end())
      return extension->second;
    if (state == kIdle) return kIdle;
  }
}

}  // namespace trellion::engine
