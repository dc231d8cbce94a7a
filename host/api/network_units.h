#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "host/api/keywords.h"
#include "host/api/linear_units.h"

namespace trellion {

/// The units of a network attribute or of a solver setting.
enum class NetworkUnits : std::int32_t {
  Unknown = 0,
  Inches = 1,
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
  Seconds = 20,
  Minutes = 21,
  Hours = 22,
  Days = 23,
  MilesPerHour = 30,
  KilometersPerHour = 31,
};

inline constexpr Keywords<NetworkUnits> kNetworkUnitsKeywords = {
    {u"Unknown", NetworkUnits::Unknown},
    {u"Inches", NetworkUnits::Inches},
    {u"Feet", NetworkUnits::Feet},
    {u"Yards", NetworkUnits::Yards},
    {u"Miles", NetworkUnits::Miles},
    {u"NauticalMiles", NetworkUnits::NauticalMiles},
    {u"Millimeters", NetworkUnits::Millimeters},
    {u"Centimeters", NetworkUnits::Centimeters},
    {u"Meters", NetworkUnits::Meters},
    {u"Kilometers", NetworkUnits::Kilometers},
    {u"DecimalDegrees", NetworkUnits::DecimalDegrees},
    {u"Decimeters", NetworkUnits::Decimeters},
    {u"Seconds", NetworkUnits::Seconds},
    {u"Minutes", NetworkUnits::Minutes},
    {u"Hours", NetworkUnits::Hours},
    {u"Days", NetworkUnits::Days},
    {u"MilesPerHour", NetworkUnits::MilesPerHour},
    {u"KilometersPerHour", NetworkUnits::KilometersPerHour},
};

/// The keywords of some of the units, in the order given.
constexpr Keywords<NetworkUnits> UnitKeywords(std::initializer_list<NetworkUnits> offered) {
  Keywords<NetworkUnits> keywords;
  for (const NetworkUnits units : offered) keywords.Add({kNetworkUnitsKeywords.TextOf(units), units});
  return keywords;
}

/// A length in the units that networks know. They have no points, so those become meters.
constexpr std::pair<double, NetworkUnits> InNetworkUnits(double length, LinearUnits units) {
  const LinearUnits known = units == LinearUnits::Points ? LinearUnits::Meters : units;
  return {ConvertLength(length, units, known), static_cast<NetworkUnits>(known)};
}

constexpr bool IsDistance(NetworkUnits units) {
  return units >= NetworkUnits::Inches && units <= NetworkUnits::Decimeters;
}

constexpr bool IsTime(NetworkUnits units) { return units >= NetworkUnits::Seconds && units <= NetworkUnits::Days; }

/// A distance in other units of distance, or a time in other units of time. Any other pair leaves the value as it is.
constexpr double ConvertUnits(double value, NetworkUnits from, NetworkUnits to) {
  if (IsDistance(from) && IsDistance(to))
    return ConvertLength(value, static_cast<LinearUnits>(from), static_cast<LinearUnits>(to));
  if (!IsTime(from) || !IsTime(to) || from == to) return value;
  const auto seconds_in = [](NetworkUnits units) {
    constexpr double kSeconds[] = {1, 60, 60 * 60, 24 * 60 * 60};
    return kSeconds[static_cast<std::int32_t>(units) - static_cast<std::int32_t>(NetworkUnits::Seconds)];
  };
  return value * seconds_in(from) / seconds_in(to);
}

}  // namespace trellion
