/*
 * Holds the wording for locating inputs, solving, writing directions and copying traversed
 * features: titles, headings, default names and progress messages. Every constant pairs a number
 * with its English text; the number 0 marks a text kept out of the string table. Inserts come in
 * two forms, numbered ones such as %1 and printf-style ones such as %s, so the arguments have to
 * suit the form of the text in use.
 */
#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

inline constexpr Text kAppendLocations{237, u"Append to Existing Locations"};
inline constexpr Text kSearchCriteria{4111, u"Search Criteria"};
inline constexpr Text kFindClosestOfAll{4113, u"Find Closest among All Classes"};
inline constexpr Text kFieldMappings{4152, u"Field Mappings"};
inline constexpr Text kInputLocations{4153, u"Input Locations"};
inline constexpr Text kSearchTolerance{4154, u"Search Tolerance"};
inline constexpr Text kSortField{4155, u"Sort Field"};
inline constexpr Text kCriteriaSource{4156, u"Source"};
inline constexpr Text kSnapType{4157, u"Snap Type"};
inline constexpr Text kFeaturesToLocate{4158, u"Input Features"};
inline constexpr Text kSourceIdField{4159, u"Source ID Field"};
inline constexpr Text kSourceOidField{4160, u"Source OID Field"};
inline constexpr Text kPositionField{4161, u"Percent Along Field"};
inline constexpr Text kSideField{4162, u"Side of Edge Field"};
inline constexpr Text kSnapXField{4163, u"Located X-Coordinate Field"};
inline constexpr Text kSnapYField{4164, u"Located Y-Coordinate Field"};
inline constexpr Text kDistanceField{4165, u"Distance from Feature Field"};
inline constexpr Text kOutputFileType{4166, u"Output File Type"};
inline constexpr Text kOutputDirectionsFile{4167, u"Output Directions File"};
inline constexpr Text kReportUnits{4168, u"Report Length in These Units"};
inline constexpr Text kReportTravelTime{4169, u"Report Travel Time"};
inline constexpr Text kDirectionsTimeAttribute{4170, u"Time Attribute"};
inline constexpr Text kLocationsRemoved{4236, u"All existing locations removed."};
// The !ld! after each number asks for a long integer, not a string: 8 and 10 give "8 features
// located out of 10."
inline constexpr Text kLocatedCount{4239, u"%1!ld! features located out of %2!ld!."};
// A single string argument goes inside the quotes, which belong to the text, so the field name is
// passed bare.
inline constexpr Text kSortingOnField{4240, u"Sorting on field \"%s\"."};
inline constexpr Text kIgnoreInvalidLocations{4245, u"Ignore Invalid Locations"};
// Mixes kinds: %1 is a string, %2 and %3 are integers, as in "Stops" (3 of 5).
inline constexpr Text kCalculatingLocations{4269, u"Calculating locations for \"%1\" (%2!d! of %3!d!)."};
inline constexpr Text kSnapToNetwork{4274, u"Snap to Network"};
inline constexpr Text kSnapOffset{4275, u"Snap Offset"};
inline constexpr Text kRangesField{4437, u"Location Ranges Field"};
inline constexpr Text kSnapZField{4438, u"Located Z-Coordinate Field"};
inline constexpr Text kTerminateOnSolveError{4442, u"Terminate on Solve Error"};
inline constexpr Text kSolveSucceeded{4443, u"Solve Succeeded"};
inline constexpr Text kExcludeRestricted{4444, u"Exclude Restricted Portions of the Network"};
inline constexpr Text kLocationFieldsCategory{4446, u"Network Location Fields"};
inline constexpr Text kLanguage{4481, u"Language"};
inline constexpr Text kStyleName{4484, u"Style Name"};
inline constexpr Text kSimplificationTolerance{4517, u"Simplification Tolerance"};
inline constexpr Text kEdgeClassName{4537, u"Edge Feature Class Name"};
inline constexpr Text kJunctionClassName{4538, u"Junction Feature Class Name"};
inline constexpr Text kTurnTableName{4539, u"Turn Table Name"};
inline constexpr Text kTraversedEdges{4540, u"Edge Features"};
inline constexpr Text kTraversedJunctions{4541, u"Junction Features"};
inline constexpr Text kTraversedTurns{4542, u"Turn Table"};
inline constexpr Text kModifiedAnalysisLayer{4543, u"Modified Input Network Analysis Layer"};
// This and the next two are plain names, not titles, meant for an output that is given no other
// name.
inline constexpr Text kDefaultEdgesName{4544, u"Edges"};
inline constexpr Text kDefaultJunctionsName{4545, u"Junctions"};
inline constexpr Text kDefaultTurnsName{4546, u"Turns"};
inline constexpr Text kStylesheet{4550, u"Stylesheet"};
inline constexpr Text kOverrides{4607, u"Overrides"};

/// In no string table, so never translated.
inline constexpr Text kDerivedFeatureClass{0, u"Output derived feature class"};
// The leading space lets this follow a finished sentence, such as that of kLocatedCount: "8
// features located out of 10. Not located: 3, 7."
inline constexpr Text kNotLocatedRows{0, u" Not located: %s."};
// %s lists the rows shown and %d counts only those left out: 25 failures with 20 listed give "and
// 5 more".
inline constexpr Text kNotLocatedRowsAndMore{0, u" Not located: %s, and %d more, listed in the server log (--verbose)."};

// The steps read in order: preparing, executing, processing results, then kAnalysisDone. The three
// dots mark a step still going on, the full stop of kAnalysisDone the end.
inline constexpr Text kPreparingAnalysis{4589, u"Preparing network analysis ..."};
inline constexpr Text kExecutingAnalysis{4590, u"Executing network analysis ..."};
inline constexpr Text kProcessingResults{4591, u"Processing network analysis results ..."};
inline constexpr Text kAnalysisDone{4592, u"Network analysis done."};
inline constexpr Text kProcessingDirections{4613, u"Processing directions ..."};

}  // namespace trellion::text
