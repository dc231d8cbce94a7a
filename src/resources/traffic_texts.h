#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

inline constexpr Text kTimeZoneBoundaries{170, u"Time Zone Boundaries"};
inline constexpr Text kTimeZoneIdField{171, u"Time Zone ID Field"};
inline constexpr Text kCompressData{172, u"Compress Data"};
inline constexpr Text kSpeedUnit{173, u"Speed Unit"};
inline constexpr Text kUserName{4522, u"User Name"};
inline constexpr Text kPassword{4523, u"Password"};
inline constexpr Text kRegions{4524, u"Regions"};
inline constexpr Text kTrafficDataOutputFolder{4525, u"Traffic Data Output Folder"};
inline constexpr Text kExpectedUpdateInterval{4526, u"Expected Update Interval in Minutes"};
inline constexpr Text kMaximumFileAge{4527, u"Maximum File Age in Minutes"};
inline constexpr Text kPredictionCutoff{4528, u"Prediction Cutoff in Minutes"};
inline constexpr Text kUpdateSucceeded{4529, u"Update Succeeded"};
inline constexpr Text kIncidentsLocation{4530, u"Incidents Feature Class Location"};
inline constexpr Text kIncidentsName{4531, u"Incidents Feature Class Name"};
inline constexpr Text kTrafficIncidents{4532, u"Traffic Incidents"};
inline constexpr Text kEmptyRegions{4534, u"Specified regions contain empty records."};
inline constexpr Text kInvalidRegions{4535, u"Invalid regions: %s."};
inline constexpr Text kProvider{4536, u"Provider"};

}  // namespace trellion::text
