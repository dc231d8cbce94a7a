#include "engine/tour/path_search.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "engine/random.h"

namespace trellion::engine {
namespace {

using Node = std::size_t;

/// The nearest few are always tried. The others serve the long legs, which must see beyond their own cluster of nodes.
constexpr std::size_t kNearNeighbours = 6;
constexpr std::size_t kNeighbours = 200;
constexpr std::size_t kKicksPerNode = 200;
/// A kick takes time in proportion to the number of nodes; this bounds the product.
constexpr std::size_t kMostWork = 80'000'000;
constexpr std::size_t kKicksPerFarKick = 8;
constexpr std::size_t kLongestKickedSegment = 30;
/// The first temperature, as a share of a usual leg.
constexpr double kWarmth = 0.3;

class PathSearch {
 public:
  PathSearch(std::size_t count, const std::vector<double>& weights)
      : count_(count), weights_(weights), position_(count), ahead_(count), back_(count), queued_(count) {
    FindNeighbours();
  }

  std::vector<Node> Run(const CancelCheck& cancelled) {
    Adopt(NearestNeighbourPath());
    for (const Node node : path_) Wake(node);
    Descend();

    std::vector<Node> best = path_, current = path_;
    double best_weight = Total(), current_weight = Total();
    const double first_temperature = kWarmth * MedianLeg();
    const std::size_t kicks = std::min(kKicksPerNode * count_, kMostWork / count_);
    for (std::size_t kick = 0; kick < kicks; ++kick) {
      ThrowIfCancelled(cancelled);
      if (kick % kKicksPerFarKick != 0 || !KickFar()) KickNear();
      Descend();
      const double cooling = 1 - static_cast<double>(kick) / static_cast<double>(kicks);
      if (Total() > current_weight + random_.Tolerance(first_temperature * cooling * cooling)) {
        Adopt(current);
        continue;
      }
      current = path_;
      current_weight = Total();
      if (current_weight < best_weight) {
        best = path_;
        best_weight = current_weight;
      }
    }
    return best;
  }

 private:
  double Weight(Node from, Node to) const { return weights_[from * count_ + to]; }
  /// Between two positions of the path.
  double Leg(std::size_t from, std::size_t to) const { return Weight(path_[from], path_[to]); }
  double Total() const { return ahead_.back(); }
  /// Gains below this may be rounding, and taking them could go round in circles.
  double Noise() const { return 1e-12 * (Total() + back_.back()); }

  double MedianLeg() const {
    std::vector<double> legs;
    for (std::size_t i = 0; i + 1 < count_; ++i) legs.push_back(Leg(i, i + 1));
    std::sort(legs.begin(), legs.end());
    return legs[legs.size() / 2];
  }

  void FindNeighbours() {
    for (Node node = 0; node < count_; ++node) {
      std::vector<Node> others;
      for (Node other = 1; other < count_; ++other)
        if (other != node) others.push_back(other);
      const auto end = others.begin() + static_cast<std::ptrdiff_t>(std::min(kNeighbours, others.size()));
      std::partial_sort(others.begin(), end, others.end(),
                        [&](Node a, Node b) { return std::pair(Weight(node, a), a) < std::pair(Weight(node, b), b); });
      neighbours_.emplace_back(others.begin(), end);
    }
  }

  std::vector<Node> NearestNeighbourPath() const {
    std::vector<Node> path(count_);
    std::iota(path.begin(), path.end(), 0);
    for (auto next = path.begin() + 1; next < path.end() - 1; ++next) {
      const auto nearer = [&](Node a, Node b) { return Weight(next[-1], a) < Weight(next[-1], b); };
      std::iter_swap(next, std::min_element(next, path.end() - 1, nearer));
    }
    return path;
  }

  void Adopt(const std::vector<Node>& path) {
    const auto first_change = std::mismatch(path_.begin(), path_.end(), path.begin()).first - path_.begin();
    path_ = path;
    IndexFrom(static_cast<std::size_t>(first_change));
  }

  void IndexFrom(std::size_t first) {
    for (std::size_t i = std::max<std::size_t>(first, 1); i < count_; ++i) {
      position_[path_[i]] = i;
      ahead_[i] = ahead_[i - 1] + Leg(i - 1, i);
      back_[i] = back_[i - 1] + Leg(i, i - 1);
    }
  }

  void Wake(Node node) {
    if (!queued_[node]) queue_.push_back(node);
    queued_[node] = true;
  }

  void WakeLegsAfter(std::initializer_list<std::size_t> positions) {
    for (const std::size_t position : positions) {
      Wake(path_[position]);
      Wake(path_[position + 1]);
    }
  }

  auto After(std::size_t position) { return path_.begin() + static_cast<std::ptrdiff_t>(position) + 1; }

  /// Reverses what lies between the legs that leave positions `i` < `j`, if that gains.
  bool TryReversal(std::size_t i, std::size_t j) {
    if (j + 1 >= count_ || j < i + 2) return false;
    const double inside = (ahead_[j] - ahead_[i + 1]) - (back_[j] - back_[i + 1]);
    if (Leg(i, i + 1) + Leg(j, j + 1) - Leg(i, j) - Leg(i + 1, j + 1) + inside <= Noise()) return false;
    WakeLegsAfter({i, j});
    std::reverse(After(i), After(j));
    IndexFrom(i);
    return true;
  }

  /// Exchanges the two segments between the legs that leave positions `i` < `j` < `k`. Neither changes its direction.
  void Exchange(std::size_t i, std::size_t j, std::size_t k) {
    WakeLegsAfter({i, j, k});
    std::rotate(After(i), After(j), After(k));
    IndexFrom(i);
  }

  /// Looks for an exchange whose first new leg goes from position `i` to position `j` + 1.
  bool TryExchanges(std::size_t i, std::size_t j, double gain) {
    for (const Node next : neighbours_[path_[j]]) {
      const double open_gain = gain + Leg(j, j + 1) - Weight(path_[j], next);
      if (open_gain <= 0) break;
      const std::size_t k = position_[next] - 1;
      const bool in_turn = (i < j && j < k) || (j < k && k < i) || (k < i && i < j);
      if (!in_turn || open_gain + Leg(k, k + 1) - Leg(k, i + 1) <= Noise()) continue;
      const std::size_t low = std::min({i, j, k}), high = std::max({i, j, k});
      Exchange(low, i + j + k - low - high, high);
      return true;
    }
    return false;
  }

  bool Improve(Node node) {
    const std::size_t i = position_[node];
    const double longer_leg = std::max(i > 0 ? Leg(i - 1, i) : 0, i + 1 < count_ ? Leg(i, i + 1) : 0);
    for (std::size_t tried = 0; const Node neighbour : neighbours_[node]) {
      if (++tried > kNearNeighbours && Weight(node, neighbour) >= longer_leg) break;
      const std::size_t j = position_[neighbour], low = std::min(i, j), high = std::max(i, j);
      if (TryReversal(low, high) || (low > 0 && TryReversal(low - 1, high - 1))) return true;
      const double gain = i + 1 < count_ ? Leg(i, i + 1) - Leg(i, j) : 0;
      if (gain > 0 && TryExchanges(i, j - 1, gain)) return true;
    }
    return false;
  }

  void Descend() {
    while (!queue_.empty()) {
      const Node node = queue_.back();
      queue_.pop_back();
      queued_[node] = false;
      if (Improve(node)) Wake(node);
    }
  }

  /// Two overlapping exchanges, as one alone is just what the descent would undo.
  void KickNear() {
    const std::size_t i = random_.Below(count_ - 3);
    const auto later = [&](std::size_t from, std::size_t last) {
      return from + 1 + random_.Below(std::min(kLongestKickedSegment, last - from));
    };
    for (std::size_t times = 1 + random_.Below(2); times > 0; --times) {
      const std::size_t j = later(i, count_ - 3);
      Exchange(i, j, later(j, count_ - 2));
    }
  }

  /// Turns the order of three segments round. Legs are cut the more often the longer they are, so that whole clusters
  /// of nodes change places. Fails when a leg is drawn twice.
  bool KickFar() {
    std::array<std::size_t, 4> cuts{};
    for (std::size_t& cut : cuts) {
      const auto leg_end = std::upper_bound(ahead_.begin() + 1, ahead_.end() - 1, random_.Fraction() * Total());
      cut = static_cast<std::size_t>(leg_end - ahead_.begin()) - 1;
    }
    std::ranges::sort(cuts);
    if (std::ranges::adjacent_find(cuts) != cuts.end()) return false;
    const auto [i, j, k, l] = cuts;
    Exchange(i, j, l);
    Exchange(i, i + k - j, i + l - j);
    return true;
  }

  const std::size_t count_;
  const std::vector<double>& weights_;
  std::vector<std::vector<Node>> neighbours_;
  Random random_{1};

  std::vector<Node> path_;
  std::vector<std::size_t> position_;
  std::vector<double> ahead_;  ///< The weight of the path up to each position.
  std::vector<double> back_;   ///< The same with every leg travelled backwards.
  std::vector<Node> queue_;    ///< The nodes around which a gain may still be found.
  std::vector<bool> queued_;
};

}  // namespace

std::vector<std::size_t> FindLightPath(std::size_t count, const std::vector<double>& weights,
                                       const CancelCheck& cancelled) {
  if (count > 3) return PathSearch(count, weights).Run(cancelled);
  std::vector<std::size_t> only_path(count);
  std::iota(only_path.begin(), only_path.end(), 0);
  return only_path;
}

}  // namespace trellion::engine
