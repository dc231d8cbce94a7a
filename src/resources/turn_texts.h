#pragma once

#include "src/resources/framework_texts.h"

namespace trellion::text {

inline constexpr Text kInputTurnTable{4004, u"Input Turn Table"};
inline constexpr Text kReferenceLineFeatures{4005, u"Reference Line Features"};
inline constexpr Text kOutputTurnClassName{4006, u"Output Turn Feature Class Name"};
inline constexpr Text kMaximumEdges{4007, u"Maximum Edges"};
inline constexpr Text kConfigurationKeyword{4008, u"Configuration Keyword"};
inline constexpr Text kSpatialGrid1{4009, u"Output Spatial Grid 1"};
inline constexpr Text kSpatialGrid2{4010, u"Output Spatial Grid 2"};
inline constexpr Text kSpatialGrid3{4011, u"Output Spatial Grid 3"};
inline constexpr Text kNewTurnClass{4066, u"Output Turn Feature Class"};
inline constexpr Text kTurnSpatialReference{4071, u"Spatial Reference"};
inline constexpr Text kReferenceNodesTable{4072, u"Reference Nodes Table"};
inline constexpr Text kInvalidTurnEdge{4073, u"Invalid edge reference in the turn."};
inline constexpr Text kInvalidTurnJunction{4074, u"Invalid junction reference in the turn."};
inline constexpr Text kTurnEdgesNotConnected{4075, u"Edge features are not connected."};
inline constexpr Text kTurnOnClosedEdge{
    4076, u"A turn cannot be defined on an edge that starts and ends at the same position."};
inline constexpr Text kTurnsNotImported{4077, u"\"%s\" contains the full list of turns not able to be imported."};
inline constexpr Text kAValidTurnTable{4078,
                                       u"a valid Ravelin 3.x Trellion turn table or an Oxbrook coverage turn table"};
inline constexpr Text kTurnOutputExists{4080, u"Output %s already exists."};
inline constexpr Text kTurnJunctionUnknown{4082, u"The junction of the turn cannot be determined."};
inline constexpr Text kInputTurnClass{4093, u"Input Turn Feature Class"};
inline constexpr Text kAValidTurnClass{4094, u"a valid Turn Feature Class"};
inline constexpr Text kAlternateIdFieldName{4097, u"Alternate ID Field Name"};
inline constexpr Text kNoLineWithId{4099, u"Could not locate referenced line feature.  FCID = %1!d!, FID = %2!d!."};
inline constexpr Text kTurnsNotUpdated{4100, u"\"%s\" contains the full list of turns not able to be updated."};
inline constexpr Text kNoLineWithAlternateId{4104,
                                             u"Could not locate referenced line feature.  FCID = %1!d!, AltID = %2."};
inline constexpr Text kInTheOutputLocation{4106, u"in the Output Location"};
inline constexpr Text kCannotOpenTurnInput{4107, u"Cannot open %s."};
inline constexpr Text kUnknownTurnError{4110, u"Unknown error"};
inline constexpr Text kTemplateFeatureClass{4125, u"Template Feature Class"};
inline constexpr Text kBelowTheMaximum{4255, u"currently already below the maximum of %d."};
inline constexpr Text kChangedTurnClass{4266, u"Output Turn Feature Class"};
inline constexpr Text kProcessingTurns{4300, u"Processing turns (%1!d! of %2!d!)"};
inline constexpr Text kHasZ{4406, u"Has Z"};

}  // namespace trellion::text
