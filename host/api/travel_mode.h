#pragma once

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "host/api/keywords.h"
#include "host/api/network_units.h"
#include "platform/com.h"
#include "platform/text.h"
#include "platform/variant.h"

namespace trellion {

enum class UTurnPolicy : std::int32_t { Never = 0, Anywhere = 1, AtDeadEnds = 2, AtDeadEndsAndIntersections = 3 };

inline constexpr Keywords<UTurnPolicy> kUTurnKeywords = {
    {u"NO_UTURNS", UTurnPolicy::Never},
    {u"ALLOW_UTURNS", UTurnPolicy::Anywhere},
    {u"ALLOW_DEAD_ENDS_ONLY", UTurnPolicy::AtDeadEnds},
    {u"ALLOW_DEAD_ENDS_AND_INTERSECTIONS_ONLY", UTurnPolicy::AtDeadEndsAndIntersections},
};

/// The value that a travel mode or an analysis gives to one parameter of a network attribute.
struct AttributeParameterValue {
  String attribute;
  String parameter;
  Variant value;

  static auto Members(auto& self) { return std::tie(self.attribute, self.parameter, self.value); }
  bool operator==(const AttributeParameterValue&) const = default;
};

/// A named way of travelling: what it costs, and what it may not do.
struct TravelMode {
  String name;
  String type = u"OTHER";  ///< A free label such as "DRIVE" or "WALK".
  String description;
  String impedance;
  String time_attribute;
  String distance_attribute;
  StringArray restrictions;
  std::vector<AttributeParameterValue> parameter_values;  ///< Parameters not listed keep their defaults.
  UTurnPolicy u_turns = UTurnPolicy::Anywhere;
  bool use_hierarchy = false;
  std::optional<double> simplification_tolerance;
  NetworkUnits simplification_units = NetworkUnits::Meters;

  static auto Members(auto& self) {
    return std::tie(self.name, self.type, self.description, self.impedance, self.time_attribute,
                    self.distance_attribute, self.restrictions, self.parameter_values, self.u_turns, self.use_hierarchy,
                    self.simplification_tolerance, self.simplification_units);
  }
  bool operator==(const TravelMode&) const = default;
};

/// A travel mode as an object, for where one travels as a value or as text. Also stands for the editing face
/// {80CEB488-5A56-44A2-9CFD-F4DB9A1093A7}. The host's class answers `IClone` and `IPersistStream` too.
struct ITravelMode : IUnknown {
  static constexpr Guid kIid = "CC5A89D8-01F3-4E50-8C4F-690B6511536C"_guid;

  virtual const TravelMode& Mode() const = 0;
  virtual void SetMode(TravelMode mode) = 0;

  /// The JSON text form, described in docs/templates.md.
  virtual String ToText() const = 0;
  /// Fails with E_INVALIDARG, and changes nothing, unless `json` describes a travel mode.
  virtual HRESULT FromText(StringView json) = 0;
};

namespace clsid {
inline constexpr Guid kTravelMode = "9471AAB6-678E-43E4-A026-E6DD2FCA2BBA"_guid;
}

/// Failures of a list of travel modes.
inline constexpr HRESULT kUnnamedTravelMode = ResultCode(0x800422EE);
inline constexpr HRESULT kDuplicateTravelMode = ResultCode(0x800422EF);

/// A new object that holds `mode`; null when the host's class cannot be made.
ComPtr<ITravelMode> MakeTravelMode(TravelMode mode);

}  // namespace trellion
