#pragma once

#include <map>

#include "host/api/network_definition.h"
#include "host/api/solver_settings.h"
#include "host/api/tables.h"

// How a layer's values and rows look to a routing service.
namespace trellion {

/// From one side's name for a field to the other's.
using FieldRenameMap = std::map<String, String, LessIgnoringCase>;

/// The name that `renames` gives a field, or else its own.
const String& Renamed(const String& field, const FieldRenameMap& renames);

/// A copy of a class, under its own object IDs and without the values that the store works out. It lies on disk
/// when it has more rows than the user's setting "MaxRecordSetRowsInMemory".
HRESULT MakeRecordSetFromClass(ITable& table, const FieldRenameMap& renames, ComPtr<ITable>* records);

// A service takes "on a Tuesday" as that day of the first week of 1990.

/// Puts a time alone, which is meant for today, or a time on a weekday into that week. Other dates stay.
Date ToWeekdayOnlyDate(Date date);
bool IsWeekdayOnlyDate(Date date);
/// The first such weekday from today on. Other dates stay.
Date FromWeekdayOnlyDate(Date date);

/// The units of the three attributes of a travel mode.
struct ModeUnits {
  NetworkUnits impedance = NetworkUnits::Unknown;
  NetworkUnits distance = NetworkUnits::Unknown;
  NetworkUnits time = NetworkUnits::Unknown;
};

ModeUnits GetImpedanceUnits(const TravelMode& mode, const NetworkDefinition& network);

/// `otherwise` for units that a service has no word for.
StringView UnitsKeyword(NetworkUnits units, StringView otherwise);

StringView UTurnKeyword(UTurnPolicy policy);
StringView TimeZoneKeyword(const TimeSettings& time);
StringView StraightLineKeyword(LineShapeCode shape);
StringView DirectionKeyword(const ServiceAreaSettings& area);
StringView MultipleFacilitiesKeyword(const ServiceAreaSettings& area);
StringView NestingKeyword(const ServiceAreaSettings& area);

/// The breaks, each as `print` gives it, with blanks between. E_UNEXPECTED when there are none.
HRESULT BreaksText(const ServiceAreaSettings& area, String (*print)(double), String* text);

}  // namespace trellion
