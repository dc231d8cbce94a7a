#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace trellion::engine {

/// A priority queue for weights that are not negative and never below the one last taken (a radix heap). An entry waits
/// in the bucket of the highest digit in which it differs from that weight, so adding one compares nothing.
class Frontier {
 public:
  struct Entry {
    double weight;
    std::uint32_t item;
  };

  bool IsEmpty() const { return size_ == 0; }

  void Clear() {
    for (std::vector<Entry>& bucket : buckets_) bucket.clear();
    size_ = 0;
    filled_ = 0;
    floor_ = 0;
  }

  void Push(Entry entry) {
    File(entry);
    ++size_;
  }

  Entry Pop() {
    if (buckets_[0].empty()) RaiseFloor();
    const Entry entry = buckets_[0].back();
    buckets_[0].pop_back();
    --size_;
    return entry;
  }

 private:
  /// The bits of such weights sort as the weights do. The sign is dropped for the sake of minus zero.
  static std::uint64_t Key(const Entry& entry) { return std::bit_cast<std::uint64_t>(entry.weight) << 1 >> 1; }

  void File(const Entry& entry) {
    const auto bucket = static_cast<std::size_t>(std::bit_width(Key(entry) ^ floor_));
    buckets_[bucket].push_back(entry);
    filled_ |= std::uint64_t{1} << bucket;
  }

  /// Makes the least weight the floor, which spreads its bucket over the lower ones.
  void RaiseFloor() {
    filled_ &= ~std::uint64_t{1};
    std::vector<Entry>& lowest = buckets_[static_cast<std::size_t>(std::countr_zero(filled_))];
    filled_ &= filled_ - 1;
    floor_ = Key(lowest.front());
    for (const Entry& entry : lowest) floor_ = std::min(floor_, Key(entry));
    for (const Entry& entry : lowest) File(entry);
    lowest.clear();
  }

  std::array<std::vector<Entry>, 64> buckets_;
  std::uint64_t filled_ = 0;  ///< A bit for each bucket above the first that holds entries.
  std::uint64_t floor_ = 0;
  std::size_t size_ = 0;
};

}  // namespace trellion::engine
