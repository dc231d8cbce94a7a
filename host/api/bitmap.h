#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trellion::LW {

/// A set of object or element IDs, one bit each. It grows to hold what is set, and never holds a negative ID.
class Bitmap {
 public:
  explicit Bitmap(std::int32_t size = 0) : bits_(static_cast<std::size_t>(size)) {}

  bool Get(std::int32_t id) const { return Covers(id) && bits_[static_cast<std::size_t>(id)]; }

  void Set(std::int32_t id) {
    if (id < 0) return;
    const auto bit = static_cast<std::size_t>(id);
    if (!Covers(id)) bits_.resize(2 * bit + 1);
    bits_[bit] = true;
  }

  void Clear(std::int32_t id) {
    if (Covers(id)) bits_[static_cast<std::size_t>(id)] = false;
  }

 private:
  bool Covers(std::int32_t id) const { return id >= 0 && static_cast<std::size_t>(id) < bits_.size(); }

  std::vector<bool> bits_;
};

}  // namespace trellion::LW
