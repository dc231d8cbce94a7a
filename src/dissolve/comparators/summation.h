#pragma once

#include <limits>
#include <optional>

#include "platform/variant.h"

namespace trellion::dissolve {

/// The value of two stretches together, in the type of the first. Texts are joined by a blank, and two nulls give null.
/// Nothing for other types, and for a sum that its type cannot hold.
std::optional<Variant> CombineSummationValues(const Variant& first, const Variant& second);

/// When the values of two stretches may be added up.
struct SummationRule {
  /// The tolerance that has each pair judged by its ratio.
  static constexpr double kByRatio = std::numeric_limits<double>::epsilon();

  struct Stretch {
    const Variant& value;
    double length;
  };

  double ratio_multiplier = 1.01;
  double tolerance = kByRatio;
  std::optional<Variant> marker;
  bool merge_marked = true;

  bool IsMarker(const Variant& value) const { return marker && value == *marker; }

  /// The merged value, or nothing for a refusal. `deviation` is the running sum of how far each first stretch has
  /// departed from its share by length; a refused pair is added to it too.
  std::optional<Variant> Merge(const Stretch& first, const Stretch& second, double& deviation) const;

 private:
  bool ExceedsSummationTolerance(const Stretch& first, const Stretch& second, double& deviation) const;
};

}  // namespace trellion::dissolve
