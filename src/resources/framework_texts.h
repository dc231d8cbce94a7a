/*
 * Holds general wording for analysis tools, chiefly parameter titles, with a few category
 * headings, value names and messages. Every constant pairs a number with its English text. Some
 * texts occur twice under different numbers, so a constant is to be chosen by its role and not by
 * its wording.
 */
#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

/// What every cancelled run says, a tool's as well as a command's own work.
inline constexpr Text kCancelled{4124, u"Cancelled."};

inline constexpr Text kInputAnalysisNetwork{169, u"Input Analysis Network"};
inline constexpr Text kTrellionLayerOutput{233, u"Trellion Layer"};
inline constexpr Text kTravelFromOrToFacility{242, u"Travel From or To Facility"};
inline constexpr Text kOutputLocation{4070, u"Output Location"};
inline constexpr Text kHierarchyRankSettings{4112, u"Hierarchy Rank Settings"};
inline constexpr Text kInputAnalysisLayer{4132, u"Input Network Analysis Layer"};
inline constexpr Text kSubLayer{4133, u"Sub Layer"};
inline constexpr Text kOutputLayerName{4135, u"Output Layer Name"};
inline constexpr Text kImpedanceAttribute{4136, u"Impedance Attribute"};
inline constexpr Text kAccumulators{4139, u"Accumulators"};
inline constexpr Text kUTurnPolicy{4140, u"U-Turn Policy"};
inline constexpr Text kRestrictions{4141, u"Restrictions"};
inline constexpr Text kUseHierarchy{4142, u"Use Hierarchy in Analysis"};
// The insert is a printf-style %s, not the %1 form of other texts, so the argument has to be a
// string.
inline constexpr Text kAddingField{4199, u"Adding field \"%s\"."};
inline constexpr Text kTrue{4277, u"True"};
inline constexpr Text kFalse{4278, u"False"};
inline constexpr Text kTimeFieldUnits{4294, u"Time Field Units"};
inline constexpr Text kDistanceFieldUnits{4295, u"Distance Field Units"};
inline constexpr Text kTimeWindowImportance{4296, u"Time Window Violation Importance"};
inline constexpr Text kExcessTransitImportance{4297, u"Excess Transit Time Importance"};
inline constexpr Text kQuerySourceName{4450, u"Name"};
inline constexpr Text kQuery{4451, u"Query"};
inline constexpr Text kSearchQuery{4452, u"Search Query"};
inline constexpr Text kAttributeParameterValues{4477, u"Attribute Parameter Values"};
inline constexpr Text kTimeOfDay{4518, u"Time of Day"};
inline constexpr Text kTimeOfDayUsage{4520, u"Time of Day Usage"};
inline constexpr Text kTravelMode{4557, u"Travel Mode"};
inline constexpr Text kUtc{4559, u"UTC"};
inline constexpr Text kCurrentTime{4560, u"Current"};
inline constexpr Text kMapViewTime{4561, u"Map View"};
inline constexpr Text kLayerName{4567, u"Layer Name"};
inline constexpr Text kTimeZone{4569, u"Time Zone"};
inline constexpr Text kAccumulateAttributes{4570, u"Accumulate Attributes"};
inline constexpr Text kLineShape{4571, u"Line Shape"};
// Same words as kTimeOfDay but its own number, 4572 against 4518, so the heading and the parameter
// title can be worded apart.
inline constexpr Text kTimeOfDayCategory{4572, u"Time of Day"};
inline constexpr Text kOutputGeometryCategory{4573, u"Output Geometry"};
// Repeats the words of kAccumulateAttributes, 4570, under 4574; changing one leaves the other as
// it was.
inline constexpr Text kAccumulateAttributesCategory{4574, u"Accumulate Attributes"};
inline constexpr Text kNetworkAnalysisLayer{4584, u"Network Analysis Layer"};
inline constexpr Text kTravelDirection{4586, u"Travel Direction"};
inline constexpr Text kCutoffs{4588, u"Cutoffs"};
inline constexpr Text kCutoff{4593, u"Cutoff"};
inline constexpr Text kNetworkDataSource{4596, u"Network Data Source"};
// Not to be confused with kOutputLayerName: this titles the layer itself, that one the name it is
// given.
inline constexpr Text kOutputLayer{4614, u"Output Layer"};

}  // namespace trellion::text
