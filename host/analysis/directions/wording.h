#pragma once

#include <optional>

#include "host/analysis/directions/maneuvers.h"
#include "host/api/directions.h"

/// The English of directions.
namespace trellion::directions {

enum class Style { Printed, Navigation, Walking };

Style StyleOf(const DirectionsSettings& settings);

String RunText(const Run& run, Style style);
String DepartureText(StringView stop, bool is_first);
String ArrivalText(const Visit& visit, std::optional<CurbApproach> curb, bool is_last);
String BorderText(StringView area);

/// "1.2 km", and for a short way "80 m".
String LengthText(double length, NetworkUnits units);
/// "1 h 5 min", and for a short while "20 s".
String DurationText(double minutes);
/// "08:30".
String ClockText(Date time);
/// "Open from 08:00 until 09:00"; at least one end is given.
String WindowText(std::optional<Date> start, std::optional<Date> end);
/// For a wait, a delay or the time that a visit takes.
String StopDurationText(DirectionsTextType type, double minutes);

/// "TurnLeft" and so on.
StringView ManeuverName(Maneuver maneuver);

}  // namespace trellion::directions
