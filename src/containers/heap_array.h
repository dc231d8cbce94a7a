#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace trellion {

/// Where an array gets its blocks. `allocate` answers null when there is no memory.
struct Heap {
  void* (*allocate)(std::size_t bytes) = std::malloc;
  void (*free)(void* block) = std::free;
};

/// A growable array of plain values. It reports a lack of memory by its results, and can also work in a borrowed
/// buffer, which it never grows: asking for that throws a narrow text.
template <class T>
class HeapArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit HeapArray(Heap heap = {}) : heap_(heap) {
    if (!StartAgain(std::max(kBlockBytes, sizeof(T)))) throw std::bad_alloc();
  }
  explicit HeapArray(std::span<T> borrowed)
      : buffer_(borrowed.data()), capacity_(static_cast<std::int32_t>(borrowed.size())) {}
  HeapArray(HeapArray&& other) noexcept { Swap(other); }
  HeapArray& operator=(HeapArray&& other) noexcept {
    Swap(other);
    return *this;
  }
  ~HeapArray() { FreeBuffer(); }

  /// False, with nothing changed, when there is no memory.
  bool Add(T element) {
    if (count_ == capacity_ && !Grow()) return false;
    buffer_[count_++] = element;
    return true;
  }

  /// Discards the contents and makes room for more than `count` elements.
  bool Reserve(std::int32_t count) {
    const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(std::max(count, 0));
    const std::size_t unit = bytes <= kPageBytes ? kBlockBytes : kPageBytes;
    return StartAgain((bytes + sizeof(T) + unit - 1) / unit * unit);
  }

  /// Discards the contents and goes back to the smallest block.
  bool Clear() { return StartAgain(kMinimumBlock * sizeof(T)); }

  /// Drops the elements from `count` on and keeps the buffer.
  void Truncate(std::int32_t count) { count_ = std::clamp(count, 0, count_); }

  std::int32_t Count() const { return count_; }
  std::int32_t Capacity() const { return capacity_; }
  T& operator[](std::size_t index) { return buffer_[index]; }
  const T& operator[](std::size_t index) const { return buffer_[index]; }
  T* begin() { return buffer_; }
  T* end() { return buffer_ + count_; }
  const T* begin() const { return buffer_; }
  const T* end() const { return buffer_ + count_; }

 private:
  static constexpr std::size_t kBlockBytes = 64;
  static constexpr std::size_t kPageBytes = 1024;
  static constexpr std::size_t kMinimumBlock = (kBlockBytes + sizeof(T) - 1) / sizeof(T);
  static constexpr std::size_t kLargestCapacity = std::numeric_limits<std::int32_t>::max();

  bool Grow() {
    if (!owns_buffer_ && buffer_) throw count_ == 0 ? "Reserved is less than elements" : "You do not own the buffer!";
    const auto count = static_cast<std::size_t>(count_);
    const std::size_t capacity = std::clamp((count + 1) * 3 / 2, kMinimumBlock, kLargestCapacity);
    auto* block = static_cast<T*>(capacity > count ? heap_.allocate(capacity * sizeof(T)) : nullptr);
    if (!block) return false;
    if (count != 0) std::memcpy(block, buffer_, count * sizeof(T));
    Take(block, capacity);
    return true;
  }

  bool StartAgain(std::size_t bytes) {
    count_ = 0;
    Take(nullptr, 0);
    if (void* block = heap_.allocate(bytes))
      Take(static_cast<T*>(block), std::min(bytes / sizeof(T), kLargestCapacity));
    return buffer_ != nullptr;
  }

  void Take(T* block, std::size_t capacity) {
    FreeBuffer();
    buffer_ = block;
    capacity_ = static_cast<std::int32_t>(capacity);
    owns_buffer_ = true;
  }

  void FreeBuffer() {
    if (owns_buffer_ && buffer_) heap_.free(buffer_);
  }

  void Swap(HeapArray& other) {
    std::swap(heap_, other.heap_);
    std::swap(buffer_, other.buffer_);
    std::swap(count_, other.count_);
    std::swap(capacity_, other.capacity_);
    std::swap(owns_buffer_, other.owns_buffer_);
  }

  Heap heap_;
  T* buffer_ = nullptr;
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
  bool owns_buffer_ = false;
};

}  // namespace trellion
