/*
 * Builds the hint for a mistyped word by ranking the candidates by edit distance, ignoring case,
 * and naming at most three.
 */
#include "host/geoprocessing/suggestions.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace trellion {
namespace {

constexpr std::size_t kMostSuggestions = 3;

// Keeps a single row of the distance table; diagonal holds the value from the row above, one
// column back, before it is overwritten. "bufer" to "buffer" gives 1.
std::size_t EditDistance(StringView a, StringView b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), 0);
  for (const char16_t letter : a) {
    std::size_t diagonal = row[0]++;
    for (std::size_t j = 1; j <= b.size(); ++j)
      diagonal = std::exchange(row[j], std::min({row[j] + 1, row[j - 1] + 1, diagonal + (letter != b[j - 1])}));
  }
  return row.back();
}

}  // namespace

String DidYouMean(StringView word, const StringArray& candidates) {
  const String typed = FoldCase(word);
  std::vector<std::pair<std::size_t, String>> near;
  for (const String& candidate : candidates) {
    const String folded = FoldCase(candidate);
    const bool is_part = typed.size() > 2 && folded.find(typed) != String::npos;
    // Longer words may have more mistakes: five letters allow 1 + 5 / 3 = 2. A typed part of three
    // letters or more is accepted at any distance.
    const std::size_t most = 1 + typed.size() / 3;
    // Words that differ more in length than that are no nearer, and a word of megabytes is not measured.
    const std::size_t gap = typed.size() > folded.size() ? typed.size() - folded.size() : folded.size() - typed.size();
    if (!is_part && gap > most) continue;
    const std::size_t distance = EditDistance(typed, folded);
    if (is_part || distance <= most) near.emplace_back(distance, candidate);
  }
  // Sorts by distance, then by text, so ties come in a fixed order.
  std::ranges::sort(near);

  StringArray nearest;
  for (const auto& [distance, candidate] : near)
    if (nearest.size() < kMostSuggestions) nearest.push_back(candidate);
  return nearest.empty() ? String() : Concat(u" Did you mean ", Join(nearest, u" or "), u"?");
}

}  // namespace trellion
