/*
 * Holds the wording for tools that build and change analysis layers: parameter titles, category
 * headings and the names of value types. Every constant pairs a number with its English text.
 * Several texts recur, exactly or nearly, under different numbers, so the role of a constant
 * decides which one to use. Apart from kArrayType the texts have no inserts and can be shown as
 * they stand.
 */
#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

inline constexpr Text kPreserveOrdering{234, u"Preserve Ordering of Stops"};
inline constexpr Text kDefaultCutoff{241, u"Default Cutoff"};
// Reads the same as kFacilityCount, but under 244 and not 4595; an edit to one does not reach the
// other.
inline constexpr Text kDefaultFacilityCount{244, u"Number of Facilities to Find"};
inline constexpr Text kAccumulatorsCategory{245, u"Accumulators"};
inline constexpr Text kRestrictionsCategory{246, u"Restrictions"};
inline constexpr Text kHierarchyCategory{247, u"Hierarchy"};
inline constexpr Text kOutputOptionsCategory{248, u"Output Options"};
inline constexpr Text kDefaultDestinationCount{4123, u"Default Number of Destinations to Find"};
inline constexpr Text kReorderStops{4137, u"Reorder Stops to Find Optimal Route"};
inline constexpr Text kUseTimeWindows{4138, u"Use Time Windows"};
inline constexpr Text kOutputPathShape{4143, u"Output Path Shape"};
inline constexpr Text kDefaultBreakValues{4144, u"Default Break Values"};
inline constexpr Text kPolygonType{4145, u"Polygon Type"};
inline constexpr Text kMergePolygons{4146, u"Merge Polygons with Similar Ranges"};
inline constexpr Text kPolygonNesting{4147, u"Polygon Nest Option"};
inline constexpr Text kLineType{4148, u"Line Type"};
// Differs from kSourcesWithoutPolygons only in the small f of "from", so a search for one exact
// text misses the other.
inline constexpr Text kExcludedSources{4150, u"Exclude Sources from Polygon Generation"};
inline constexpr Text kFieldType{4171, u"Field Type"};
inline constexpr Text kFieldPrecision{4172, u"Field Precision"};
inline constexpr Text kFieldScale{4173, u"Field Scale"};
inline constexpr Text kFieldLength{4174, u"Field Length"};
inline constexpr Text kFieldAlias{4175, u"Field Alias"};
inline constexpr Text kFieldIsNullable{4176, u"Field IsNullable"};
inline constexpr Text kFieldName{4177, u"Field Name"};
inline constexpr Text kOverlapLines{4213, u"Overlap Lines"};
inline constexpr Text kSplitLines{4214, u"Split Lines when They Cross a Service Area Break"};
inline constexpr Text kAttribute{4244, u"Attribute"};
inline constexpr Text kIncludeSourceFields{4262, u"Include Network Source Fields in Lines"};
inline constexpr Text kPolygonTrim{4263, u"Polygon Trim"};
inline constexpr Text kTrimPolygons{4264, u"Trim Polygons"};
inline constexpr Text kStartTime{4267, u"Start Time"};
inline constexpr Text kParameter{4272, u"Parameter"};
// Shown as plain "Value", which needs the title kParameter beside it to be understood.
inline constexpr Text kParameterValue{4273, u"Value"};
// From here to kShortType come the names of single value types; kArrayType builds on such a name.
inline constexpr Text kIntegerType{4279, u"Integer"};
inline constexpr Text kFloatType{4280, u"Float"};
inline constexpr Text kDoubleType{4281, u"Double"};
inline constexpr Text kDateType{4282, u"Date"};
inline constexpr Text kStringType{4283, u"String"};
inline constexpr Text kBooleanType{4284, u"Boolean"};
inline constexpr Text kObjectType{4285, u"Object"};
// Empty and Null differ in an Automation variant: Empty was never given a value, Null states that
// there is none.
inline constexpr Text kEmptyType{4286, u"Empty"};
inline constexpr Text kNullType{4287, u"Null"};
inline constexpr Text kShortType{4288, u"Short"};
// The %s takes the name of the element type, so Double becomes Double[].
inline constexpr Text kArrayType{4289, u"%s[]"};
inline constexpr Text kTimeImpedance{4290, u"Time Impedance"};
inline constexpr Text kDistanceImpedance{4291, u"Distance Impedance"};
inline constexpr Text kDefaultDate{4292, u"Default Date"};
inline constexpr Text kCapacityCount{4293, u"Capacity Count"};
inline constexpr Text kAllocationProblemType{4400, u"Location-Allocation Problem Type"};
inline constexpr Text kTravelFrom{4401, u"Travel From"};
inline constexpr Text kImpedanceCutoff{4402, u"Impedance Cutoff"};
inline constexpr Text kImpedanceTransformation{4403, u"Impedance Transformation"};
inline constexpr Text kImpedanceParameter{4404, u"Impedance Parameter"};
inline constexpr Text kTargetMarketShare{4405, u"Target Market Share"};
// Polygon and line options have separate headings, so a parameter's group has to match the kind of
// output it shapes.
inline constexpr Text kPolygonOptionsCategory{4447, u"Polygon Generation Options"};
inline constexpr Text kLineOptionsCategory{4448, u"Line Generation Options"};
inline constexpr Text kDefaultCapacity{4552, u"Default Capacity"};
inline constexpr Text kSequence{4568, u"Sequence"};
inline constexpr Text kPolygonDetail{4575, u"Polygon Detail"};
inline constexpr Text kGeometryAtOverlaps{4576, u"Geometry at Overlaps"};
inline constexpr Text kOutputType{4577, u"Output Type"};
inline constexpr Text kGeometryAtCutoffs{4578, u"Geometry at Cutoffs"};
inline constexpr Text kPolygonTrimDistance{4580, u"Polygon Trim Distance"};
inline constexpr Text kSourcesWithoutPolygons{4582, u"Exclude Sources From Polygon Generation"};
inline constexpr Text kDestinationCount{4594, u"Number of Destinations to Find"};
inline constexpr Text kFacilityCount{4595, u"Number of Facilities to Find"};
inline constexpr Text kProblemTypeCategory{4597, u"Problem Type"};
inline constexpr Text kDecayFunctionType{4598, u"Decay Function Type"};
inline constexpr Text kDecayFunctionParameter{4599, u"Decay Function Parameter Value"};
inline constexpr Text kCapacity{4600, u"Capacity"};
// Titles the parameter; kProblemTypeCategory has the same words as a heading, and
// kAllocationProblemType is the longer form that names the analysis.
inline constexpr Text kProblemType{4606, u"Problem Type"};
inline constexpr Text kNetworkElementsToDraw{4615, u"Network Elements to Draw"};

}  // namespace trellion::text
