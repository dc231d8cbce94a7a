#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine/graph/elements.h"

namespace trellion::engine {

/// A box in single precision, rounded outwards.
struct CompactBox {
  float min_x, min_y, max_x, max_y;
};

/// The places of `points` in the order of a space-filling curve, which keeps near points near in the list.
std::vector<std::uint32_t> SpatialOrder(std::span<const Point> points);

/// A spatial index without pointers: the items' boxes, then a box around each run of `kFanOut` of them, and so on up to
/// one box. It is a view of that array, and names items by their places in it.
class BoxTree {
 public:
  static constexpr std::size_t kFanOut = 8;

  /// The array for items that are already in spatial order.
  static std::vector<CompactBox> Pack(std::span<const Box> items);
  static std::size_t PackedSize(std::size_t item_count) { return LevelStarts(item_count).back(); }

  BoxTree(std::span<const CompactBox> boxes, std::size_t item_count)
      : boxes_(boxes), level_starts_(LevelStarts(item_count)) {}

  /// Calls `visit(item)` for the items whose `distance(box)` is at most `limit`, nearer branches first. The visitor may
  /// lower `limit` as it goes.
  template <typename Distance, typename Visitor>
  void Visit(const Distance& distance, const double& limit, const Visitor& visit) const {
    if (!boxes_.empty()) Descend(level_starts_.size() - 2, 0, distance, limit, visit);
  }

 private:
  /// Where each level starts, from the items up, and then the array's size.
  static std::vector<std::size_t> LevelStarts(std::size_t item_count);

  template <typename Distance, typename Visitor>
  void Descend(std::size_t level, std::size_t first, const Distance& distance, const double& limit,
               const Visitor& visit) const {
    const std::size_t start = level_starts_[level];
    const std::size_t end = std::min(first + kFanOut, level_starts_[level + 1] - start);
    std::array<std::pair<double, std::size_t>, kFanOut> near;
    std::size_t count = 0;
    for (std::size_t node = first; node < end; ++node) {
      const double gap = distance(boxes_[start + node]);
      if (!(gap <= limit)) continue;
      std::size_t place = count++;
      for (; place > 0 && near[place - 1].first > gap; --place) near[place] = near[place - 1];
      near[place] = {gap, node};
    }
    for (const auto& [gap, node] : std::span(near).first(count)) {
      if (gap > limit) break;
      if (level == 0) {
        visit(node);
      } else {
        Descend(level - 1, node * kFanOut, distance, limit, visit);
      }
    }
  }

  std::span<const CompactBox> boxes_;
  std::vector<std::size_t> level_starts_;
};

}  // namespace trellion::engine
