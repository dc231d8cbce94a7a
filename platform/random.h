#pragma once

#include <cstdint>
#include <span>

namespace trellion {

/// Repeatable pseudo-random numbers: the same seed gives the same sequence everywhere.
class RandomGenerator {
 public:
  explicit RandomGenerator(std::uint64_t seed) : state_(seed) {}

  /// Uniform in `low` to `high`, both included.
  std::int32_t Integer(std::int32_t low, std::int32_t high) {
    const auto span = static_cast<std::uint64_t>(std::int64_t{high} - low + 1);
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(Next() % span));
  }

  /// An index drawn by a table of cumulative probabilities that ends with 1.
  std::size_t RandomIndex(std::span<const double> cumulative) {
    const double draw = static_cast<double>(Next() >> 11) * 0x1p-53;
    std::size_t index = 0;
    while (index + 1 < cumulative.size() && draw >= cumulative[index]) ++index;
    return index;
  }

 private:
  std::uint64_t Next() {
    std::uint64_t bits = state_ += 0x9E3779B97F4A7C15;
    bits = (bits ^ bits >> 30) * 0xBF58476D1CE4E5B9;
    bits = (bits ^ bits >> 27) * 0x94D049BB133111EB;
    return bits ^ bits >> 31;
  }

  std::uint64_t state_;
};

}  // namespace trellion
