#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace trellion {

/// An array of counted pointers that only grows, in pages, so that no element ever moves. The first page is built in.
template <class Pointer>
class SimpleArray {
 public:
  SimpleArray() = default;
  SimpleArray(const SimpleArray&) = delete;
  SimpleArray& operator=(const SimpleArray&) = delete;
  ~SimpleArray() { RemoveAll(); }

  std::size_t Count() const { return count_; }
  const Pointer& operator[](std::size_t index) const { return Slot(*this, index); }

  /// A failed allocation throws, and leaves the array as it was.
  void Add(Pointer element) {
    if (count_ / kPageSize > more_pages_.size()) more_pages_.push_back(std::make_unique<Page>());
    Slot(*this, count_++) = std::move(element);
  }

  /// Releases the elements from the last to the first.
  void RemoveAll() {
    while (count_ > 0) Slot(*this, --count_) = Pointer();
    more_pages_.clear();
  }

 private:
  static constexpr std::size_t kPageSize = 16;
  using Page = std::array<Pointer, kPageSize>;

  static auto& Slot(auto& self, std::size_t index) {
    return (index < kPageSize ? self.first_page_ : *self.more_pages_[index / kPageSize - 1])[index % kPageSize];
  }

  Page first_page_{};
  std::vector<std::unique_ptr<Page>> more_pages_;
  std::size_t count_ = 0;
};

}  // namespace trellion
