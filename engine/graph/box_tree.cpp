/*
 * Sorts points along a space-filling curve and packs boxes into the flat array that BoxTree
 * searches. Pack expects its items in such an order, so that the runs of eight it joins lie close
 * together and their boxes stay small. LevelStarts fixes the layout for building and searching
 * alike: node n of a level covers the nodes from 8n on in the level below.
 */
#include "engine/graph/box_tree.h"

#include <cmath>
#include <limits>

namespace trellion::engine {
namespace {

constexpr std::uint32_t kCells = 1U << 16;

/// The place of a cell along the Hilbert curve through a grid of `kCells` by `kCells`.
std::uint32_t CurvePlace(std::uint32_t x, std::uint32_t y) {
  std::uint32_t place = 0;
  for (int bit = 15; bit >= 0; --bit) {
    const std::uint32_t right = (x >> bit) & 1U;
    const std::uint32_t up = (y >> bit) & 1U;
    // Each step appends two bits: lower left is 0, upper left 1, upper right 2 and lower right 3.
    // Sixteen steps fill the 32 bits.
    place = place << 2 | ((3 * right) ^ up);
    // The lower quadrants are transposed, the right one also mirrored. Masks do it, as branches would be unpredictable.
    const std::uint32_t lower = up - 1;
    const std::uint32_t change = ((x ^ y) & lower) ^ (lower & (0U - right));
    x ^= change;
    y ^= change;
  }
  return place;
}

float RoundedTowards(double value, float direction) {
  constexpr double kMost = std::numeric_limits<float>::max();
  // The clamp comes first because casting a double beyond the range of float is undefined. The
  // cast may round either way, so one more step is taken even for exact values: 1.0 upwards
  // becomes about 1.00000012.
  return std::nextafter(static_cast<float>(std::clamp(value, -kMost, kMost)), direction);
}

CompactBox Compact(const Box& box) {
  constexpr float kUp = std::numeric_limits<float>::infinity();
  return {RoundedTowards(box.min_x, -kUp), RoundedTowards(box.min_y, -kUp), RoundedTowards(box.max_x, kUp),
          RoundedTowards(box.max_y, kUp)};
}

CompactBox Around(std::span<const CompactBox> boxes) {
  CompactBox all = boxes.front();
  for (const CompactBox& box : boxes) {
    all = {std::min(all.min_x, box.min_x), std::min(all.min_y, box.min_y), std::max(all.max_x, box.max_x),
           std::max(all.max_y, box.max_y)};
  }
  return all;
}

}  // namespace

std::vector<std::uint32_t> SpatialOrder(std::span<const Point> points) {
  Box extent;
  for (const Point point : points) extent.Include(point);
  const double side = std::max(extent.max_x - extent.min_x, extent.max_y - extent.min_y);
  const auto cell = [side](double offset) {
    const double share = offset / side;
    // If all points coincide, 0 / 0 is NaN, which fails the comparison and ends in cell 0.
    return share > 0 ? static_cast<std::uint32_t>(std::min(share, 1.0) * (kCells - 1)) : 0U;
  };

  std::vector<std::uint64_t> keys(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    keys[i] = std::uint64_t{CurvePlace(cell(points[i].x - extent.min_x), cell(points[i].y - extent.min_y))} << 32 | i;
  // The index in the low half of a key breaks ties and is read back after sorting, so it must fit
  // in 32 bits.
  std::ranges::sort(keys);

  std::vector<std::uint32_t> order(keys.size());
  std::ranges::transform(keys, order.begin(), [](std::uint64_t key) { return static_cast<std::uint32_t>(key); });
  return order;
}

// For 100 items the levels hold 100, 13, 2 and 1 boxes, so the starts are 0, 100, 113, 115 and
// 116.
std::vector<std::size_t> BoxTree::LevelStarts(std::size_t item_count) {
  std::vector<std::size_t> starts{0, item_count};
  for (std::size_t count = item_count; count > 1;) {
    count = (count + kFanOut - 1) / kFanOut;
    starts.push_back(starts.back() + count);
  }
  return starts;
}

std::vector<CompactBox> BoxTree::Pack(std::span<const Box> items) {
  const std::vector<std::size_t> starts = LevelStarts(items.size());
  std::vector<CompactBox> boxes;
  boxes.reserve(starts.back());
  for (const Box& item : items) boxes.push_back(Compact(item));
  for (std::size_t level = 0; level + 2 < starts.size(); ++level) {
    for (std::size_t first = starts[level]; first < starts[level + 1]; first += kFanOut)
      boxes.push_back(Around(std::span(boxes).subspan(first, std::min(kFanOut, starts[level + 1] - first))));
  }
  return boxes;
}

}  // namespace trellion::engine
