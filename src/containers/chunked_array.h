#pragma once

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/random.h"
#include "src/containers/compare.h"

namespace trellion {

/// A long list whose elements never move: they live in chunks of 1024. A lack of memory shows in results, not as an
/// exception. Comparisons are three-way: (key or first element, element) to negative, zero or positive.
template <class T>
class ChunkedArray {
 public:
  static constexpr std::uint32_t kChunkSize = 1024;

  /// New chunks are filled with `default_element`.
  explicit ChunkedArray(std::uint32_t expected_count = kChunkSize, T default_element = {})
      : default_element_(default_element) {
    while (valid_ && Capacity() < expected_count) valid_ = AddChunk();
  }

  /// Whether construction got all the memory it asked for.
  bool IsValid() const { return valid_; }
  std::uint32_t Count() const { return count_; }
  std::size_t Capacity() const { return chunks_.size() * kChunkSize; }

  /// The stored element, or null when there is no memory.
  T* Append(const T& element) {
    if (count_ == Capacity() && !AddChunk()) return nullptr;
    return &((*this)[count_++] = element);
  }

  /// Null past the end.
  T* At(std::uint32_t index) { return index < count_ ? &(*this)[index] : nullptr; }
  const T* At(std::uint32_t index) const { return index < count_ ? &(*this)[index] : nullptr; }
  /// Unchecked.
  T& operator[](std::uint32_t index) { return chunks_[index / kChunkSize][index % kChunkSize]; }
  const T& operator[](std::uint32_t index) const { return chunks_[index / kChunkSize][index % kChunkSize]; }

  /// Drops the elements from `count` on and keeps their chunks.
  void Truncate(std::uint32_t count) { count_ = std::min(count, count_); }
  /// Frees the chunks that hold no element.
  void FreeChunks() { chunks_.resize((std::size_t{count_} + kChunkSize - 1) / kChunkSize); }

  /// False for an empty array.
  template <class Compare = CompareFirstWords>
  bool Sort(Compare compare = {}) {
    QuickSort(0, Last(), compare);
    return count_ != 0;
  }

  /// Sorts `low` to `high`, both included. The pivots are random but seeded, so an input always sorts the same way.
  template <class Compare>
  void QuickSort(std::int32_t low, std::int32_t high, Compare compare) {
    while (low < high) {
      std::swap((*this)[random_.Integer(low, high)], (*this)[low]);
      const std::int32_t split = Partition(low, high, compare);
      // Recursing into the smaller part bounds the depth.
      if (split - low >= high - split) {
        QuickSort(split + 1, high, compare);
        high = split;
      } else {
        QuickSort(low, split, compare);
        low = split + 1;
      }
    }
  }

  /// The index of an element equal to `key` among `low` to `high`, both included; -1 when there is none.
  template <class Compare, class Key>
  std::int32_t BinarySearch(Compare compare, const Key& key, std::int32_t low, std::int32_t high) const {
    while (low <= high) {
      const std::int32_t middle = low + (high - low) / 2;
      const int order = compare(key, (*this)[middle]);
      if (order == 0) return middle;
      if (order > 0) {
        low = middle + 1;
      } else {
        high = middle - 1;
      }
    }
    return -1;
  }

  template <class Key, class Compare = CompareFirstWords>
  std::int32_t BinarySearch(const Key& key, Compare compare = {}) const {
    return BinarySearch(compare, key, 0, Last());
  }

 private:
  static constexpr std::size_t kTableGrowth = 16;

  std::int32_t Last() const { return static_cast<std::int32_t>(count_) - 1; }

  bool AddChunk() try {
    if (chunks_.size() == chunks_.capacity()) chunks_.reserve(chunks_.size() + kTableGrowth);
    chunks_.push_back(std::make_unique<T[]>(kChunkSize));
    std::fill_n(chunks_.back().get(), kChunkSize, default_element_);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }

  /// Both scans stop at elements equal to the pivot, so that many equal keys still split in the middle.
  template <class Compare>
  std::int32_t Partition(std::int32_t low, std::int32_t high, Compare& compare) {
    const T pivot = (*this)[low];
    for (std::int32_t i = low, j = high;; ++i, --j) {
      while (i < high && compare((*this)[i], pivot) < 0) ++i;
      while (j > low && compare((*this)[j], pivot) > 0) --j;
      if (i >= j) return std::min(j, high - 1);
      std::swap((*this)[i], (*this)[j]);
    }
  }

  std::vector<std::unique_ptr<T[]>> chunks_;
  std::uint32_t count_ = 0;
  bool valid_ = true;
  T default_element_;
  RandomGenerator random_{1};
};

}  // namespace trellion
