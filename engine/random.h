#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace trellion::engine {

/// The chance in the improvement searches. Unlike the standard distributions it draws alike on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15 + 1) {}

  /// From 0 to `count` - 1.
  std::size_t Below(std::size_t count) { return static_cast<std::size_t>(Next() * std::uint64_t{count} >> 32); }
  /// Above 0 and below 1.
  double Fraction() { return (Next() + 0.5) * 0x1p-32; }
  /// How much worse a step of simulated annealing may be at `temperature`.
  double Tolerance(double temperature) { return -temperature * std::log(Fraction()); }

  template <typename T>
  void Shuffle(std::vector<T>& items) {
    for (std::size_t left = items.size(); left > 1; --left) std::swap(items[left - 1], items[Below(left)]);
  }

 private:
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005 + 1442695040888963407;
    return static_cast<std::uint32_t>((state_ ^ state_ >> 22) >> (22 + (state_ >> 61)));
  }

  std::uint64_t state_;
};

}  // namespace trellion::engine
