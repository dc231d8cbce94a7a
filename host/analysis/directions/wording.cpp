/*
 * Words the texts of directions in English, from maneuvers, stops and borders to lengths,
 * durations and clock times. The functions keep no state and work from two constant tables, one of
 * maneuvers and one of units. A part that is missing, such as a street name or a curb side, is
 * left out of the sentence.
 */
#include "host/analysis/directions/wording.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/format.h"

namespace trellion::directions {
namespace {

struct ManeuverWords {
  Maneuver maneuver;
  StringView name;
  // Empty where RunText does not use it: Head builds its own opening, and stops are worded by
  // DepartureText and ArrivalText.
  StringView order;
};

// Needs a row for every Maneuver, since WordsFor dereferences what it finds without a check.
constexpr ManeuverWords kManeuvers[] = {
    {Maneuver::Depart, u"Depart", u""},
    {Maneuver::Arrive, u"Arrive", u""},
    {Maneuver::Head, u"Head", u""},
    {Maneuver::Straight, u"Straight", u"Continue"},
    {Maneuver::BearLeft, u"BearLeft", u"Bear left"},
    {Maneuver::BearRight, u"BearRight", u"Bear right"},
    {Maneuver::TurnLeft, u"TurnLeft", u"Turn left"},
    {Maneuver::TurnRight, u"TurnRight", u"Turn right"},
    {Maneuver::SharpLeft, u"SharpLeft", u"Turn sharp left"},
    {Maneuver::SharpRight, u"SharpRight", u"Turn sharp right"},
    {Maneuver::UTurn, u"UTurn", u"Make a U-turn"},
    {Maneuver::Roundabout, u"Roundabout", u"Enter the roundabout"},
};

struct UnitWords {
  NetworkUnits units;
  StringView symbol;
  NetworkUnits short_units;  ///< For lengths below `short_below`.
  double short_below;
};

// Rows that stop after the symbol have a `short_below` of 0, which LengthText takes to mean whole
// numbers and no smaller unit.
constexpr UnitWords kUnits[] = {
    {NetworkUnits::Kilometers, u"km", NetworkUnits::Meters, 1},
    {NetworkUnits::Miles, u"mi", NetworkUnits::Feet, 0.1},
    {NetworkUnits::NauticalMiles, u"nmi", NetworkUnits::Meters, 0.1},
    {NetworkUnits::Meters, u"m"},
    {NetworkUnits::Yards, u"yd"},
    {NetworkUnits::Feet, u"ft"},
};

const ManeuverWords& WordsFor(Maneuver maneuver) {
  return *std::ranges::find(kManeuvers, maneuver, &ManeuverWords::maneuver);
}

// Each point covers 45 degrees centered on it: 100 / 45 rounds to 2, east. 350 / 45 rounds to 8,
// which the remainder brings back to 0, north.
StringView CompassPoint(double bearing) {
  constexpr std::array<StringView, 8> kPoints{u"north", u"northeast", u"east", u"southeast",
                                              u"south", u"southwest", u"west", u"northwest"};
  return kPoints[static_cast<std::size_t>(std::lround(bearing / 45)) % kPoints.size()];
}

// Numbers with a tens digit of 1 take "th" whatever their last digit, so 12 and 112 give "12th"
// and "112th", but 22 gives "22nd".
String Ordinal(int number) {
  constexpr std::array<StringView, 4> kEndings{u"th", u"st", u"nd", u"rd"};
  const bool regular = number % 10 > 3 || number / 10 % 10 == 1;
  return Concat(ToString(number), kEndings[regular ? 0 : static_cast<std::size_t>(number % 10)]);
}

}  // namespace

// Any name other than the walking and navigation styles means Printed.
Style StyleOf(const DirectionsSettings& settings) {
  if (EqualsIgnoringCase(settings.style_name, kWalkingStyle)) return Style::Walking;
  return EqualsIgnoringCase(settings.style_name, kNavigationStyle) ? Style::Navigation : Style::Printed;
}

String RunText(const Run& run, Style style) {
  // Drops the linking words along with the street when it has no name, so "Turn left onto Mill
  // Road" becomes "Turn left".
  const auto naming = [&run](StringView order, StringView link) {
    return run.street.empty() ? String(order) : Concat(order, link, run.street);
  };
  const StringView order = WordsFor(run.maneuver).order;
  switch (run.maneuver) {
    case Maneuver::Head:
      if (style == Style::Navigation) return naming(u"Set off", u" along ");
      return naming(Concat(style == Style::Walking ? u"Walk " : u"Go ", CompassPoint(run.bearing)), u" on ");
    case Maneuver::UTurn:
      return naming(style == Style::Walking ? u"Turn around" : order, u" and go back along ");
    case Maneuver::Roundabout:
      // The leg ends inside the roundabout, so there is no exit to number.
      if (run.exit == 0) return String(order);
      return naming(Concat(u"At the roundabout, take the ", Ordinal(run.exit), u" exit"), u" onto ");
    default:
      return naming(order, run.same_street ? u" to stay on " : u" onto ");
  }
}

String DepartureText(StringView stop, bool is_first) { return Concat(is_first ? u"Start at " : u"Leave ", stop); }

// A break is worded the same wherever it falls and names no place. A waypoint that ends the route
// is a finish, not a pass.
String ArrivalText(const Visit& visit, std::optional<CurbApproach> curb, bool is_last) {
  if (visit.kind == StopKind::Break) return u"Take a break";
  const bool passes = visit.kind == StopKind::Waypoint && !is_last;
  const String text = Concat(is_last ? u"Finish at " : passes ? u"Pass " : u"Arrive at ", visit.site.Label());
  if (curb == CurbApproach::OnTheRight) return text + u", on the right";
  return curb == CurbApproach::OnTheLeft ? text + u", on the left" : text;
}

String BorderText(StringView area) { return Concat(u"Entering ", area); }

// Units outside the table are shown by keyword with one decimal. 2.34 km gives "2.3 km", while
// 0.35 km is below the limit of 1 and gives "350 m". The call to itself goes one level deep, as
// the rows for meters and feet have no smaller unit.
String LengthText(double length, NetworkUnits units) {
  const auto* words = std::ranges::find(kUnits, units, &UnitWords::units);
  if (words == std::end(kUnits)) return Format(u"%.1f %s", length, kNetworkUnitsKeywords.TextOf(units));
  if (words->short_below == 0) return Format(u"%.0f %s", length, words->symbol);
  if (length < words->short_below)
    return LengthText(ConvertUnits(length, units, words->short_units), words->short_units);
  return Format(u"%.1f %s", length, words->symbol);
}

String DurationText(double minutes) {
  // Rounds before comparing, so that 59.7 seconds becomes "1 min" and not "60 s".
  if (std::round(minutes * 60) < 60) return Format(u"%.0f s", minutes * 60);
  // Rounding to whole minutes before splitting off the hours keeps 119.6 from reading "1 h 60
  // min"; it gives "2 h 0 min".
  const double whole = std::round(minutes);
  if (whole < 60) return Format(u"%.0f min", whole);
  return Format(u"%.0f h %.0f min", std::floor(whole / 60), std::fmod(whole, 60));
}

String ClockText(Date time) {
  // Half a minute is added because the seconds are cut off below: 09:59:40 shows as 10:00.
  const SystemTime parts = CalendarTime(AddMinutes(time, 0.5)).value_or(SystemTime{});
  return Format(u"%02d:%02d", parts.hour, parts.minute);
}

// Either end may be missing, as in "Open until 17:00". RouteNarrator asks for this text when at
// least one is set.
String WindowText(std::optional<Date> start, std::optional<Date> end) {
  return Concat(u"Open", start ? u" from " + ClockText(*start) : String(),
                end ? u" until " + ClockText(*end) : String());
}

// Types other than Wait and Lateness are worded as a stay.
String StopDurationText(DirectionsTextType type, double minutes) {
  if (type == DirectionsTextType::Wait) return u"Wait " + DurationText(minutes);
  return (type == DirectionsTextType::Lateness ? u"Late by " : u"Stay ") + DurationText(minutes);
}

// The view is of a literal in the table, so it stays valid after the call.
StringView ManeuverName(Maneuver maneuver) { return WordsFor(maneuver).name; }

}  // namespace trellion::directions
