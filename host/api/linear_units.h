#pragma once

#include <cstdint>
#include <optional>

namespace trellion {

/// The units of a length.
enum class LinearUnits : std::int32_t {
  Unknown = 0,
  Inches = 1,
  Points = 2,
  Feet = 3,
  Yards = 4,
  Miles = 5,
  NauticalMiles = 6,
  Millimeters = 7,
  Centimeters = 8,
  Meters = 9,
  Kilometers = 10,
  DecimalDegrees = 11,
  Decimeters = 12,
};

/// The radius of the sphere on which lengths in geographic coordinates are measured.
inline constexpr double kEarthRadiusMeters = 6378137.0;

/// How many meters one unit holds; a degree is measured along the equator. Nothing for unknown units.
constexpr std::optional<double> MetersPerUnit(LinearUnits units) {
  switch (units) {
    case LinearUnits::Inches:
      return 0.0254;
    case LinearUnits::Points:
      return 0.0254 / 72;
    case LinearUnits::Feet:
      return 0.3048;
    case LinearUnits::Yards:
      return 0.9144;
    case LinearUnits::Miles:
      return 1609.344;
    case LinearUnits::NauticalMiles:
      return 1852.0;
    case LinearUnits::Millimeters:
      return 0.001;
    case LinearUnits::Centimeters:
      return 0.01;
    case LinearUnits::Meters:
      return 1.0;
    case LinearUnits::Kilometers:
      return 1000.0;
    case LinearUnits::DecimalDegrees:
      return 111319.49079327358;
    case LinearUnits::Decimeters:
      return 0.1;
    case LinearUnits::Unknown:
      break;
  }
  return std::nullopt;
}

/// A length in other units; unchanged when either is unknown. This is all that `UnitConverter`
/// {2F65C2F2-701B-4E11-9157-FC4A3D0B6069} (`IUnitConverter` {1F3FBCA9-6611-4567-88E4-E0FA8B6FB26D}) does.
constexpr double ConvertLength(double length, LinearUnits from, LinearUnits to) {
  const std::optional<double> from_meters = MetersPerUnit(from);
  const std::optional<double> to_meters = MetersPerUnit(to);
  return from != to && from_meters && to_meters ? length * *from_meters / *to_meters : length;
}

}  // namespace trellion
