/*
 * Holds the wording for dissolving a network dataset: reasons to refuse the input or output, notes
 * on assumptions, progress lines and a few name suffixes. Every constant pairs a number with its
 * English text, and the inserts %1 and %2 stand for arguments supplied when the message is put
 * together. Being inline constexpr, the constants can sit in a header that many sources include
 * without clashing at link time.
 */
#pragma once

#include "src/resources/string_table.h"

namespace trellion::text {

// The pieces of a long text are joined by the compiler, so the space before a closing quote is
// what keeps two words apart.
inline constexpr Text kTooManyFieldsInCost{
    4408,
    u"The field evaluator %1 uses too many fields in its VBScript logic.  Create a new field on the edge source, "
    u"calculate the value of the new field using the VBScript logic and have the field evaluator reference the new "
    u"field."};
// About how many fields are used: two along and one against belongs here, while one each way but
// not the same one belongs to kFieldsDiffer.
inline constexpr Text kFieldCountsDiffer{
    4409, u"The network attribute %1 uses a different number of fields for each digitized direction."};
inline constexpr Text kFieldsDiffer{
    4410,
    u"The network attribute %1 does not use the same fields for the along and against digitized directions.  Create a "
    u"new field on the edge source, calculate the value of the new field using the VBScript logic and have the field "
    u"evaluator reference the new field."};
// A bare word without a separator, so code that joins it to a name adds exactly these letters:
// Streets would give StreetsOverride.
inline constexpr Text kOverrideSuffix{4411, u"Override"};
inline constexpr Text kInputNotInGeodatabase{4412, u"The input network dataset is not a geodatabase network dataset."};
inline constexpr Text kSeveralEdgeSources{4413, u"The input network has more than one edge source."};
inline constexpr Text kAnyVertexNotSupported{4414,
                                             u"The input network uses any vertex connectivity which is not supported."};
inline constexpr Text kNoEdgeSource{4415, u"The input network dataset has no edge source."};
inline constexpr Text kOutputIsInputWorkspace{
    4417, u"The output workspace is the same workspace as the input network dataset."};
inline constexpr Text kFieldHasTwoRules{4418, u"The field %1 is being dissolved by two or more dissolve rules."};
inline constexpr Text kZConnectivityNotSupported{
    4419, u"The input network dataset can not use Z values in establishing connectivity."};
inline constexpr Text kChangeLogSuffix{4420, u"ChangeLog"};
// %1 is the number done and %2 the total, so 250 and 1000 read "250 of 1000 chains processed".
inline constexpr Text kChainsProcessed{4421, u"Dissolving feature chains (%1 of %2 chains processed)."};
inline constexpr Text kCopyingToScratch{4422, u"Copying edge source into a scratch workspace."};
inline constexpr Text kCreatingGraph{4423, u"Creating connectivity graph."};
inline constexpr Text kCreatingChains{4424, u"Creating feature chains."};
inline constexpr Text kCreatingSpatialIndex{4425, u"Creating spatial index."};
inline constexpr Text kCreatingOverridePoints{4426, u"Creating override points."};
inline constexpr Text kCopyingReferences{4427, u"Copying and updating turns, signposts, and traffic tables."};
inline constexpr Text kOutputGeodatabaseWorkspace{4428, u"Output Geodatabase Workspace"};
inline constexpr Text kCreatingOutputNetwork{4429, u"Creating the output network dataset."};
inline constexpr Text kDissolvingChains{4430, u"Dissolving feature chains."};
// By this wording 10.0 itself is enough; only an older geodatabase is turned down.
inline constexpr Text kOutputNotAGeodatabase{4431, u"The output workspace must be at least a 10.0 geodatabase."};
inline constexpr Text kInputNotBuilt{4433, u"The input network dataset has not been built."};
inline constexpr Text kExaminingJunctions{4434, u"Examining input network dataset for undissolvable junctions."};
// Concerns the length field only when mixed with other fields; an evaluator that reads it alone is
// not what this describes. kShapeFieldWithOthers says the same of the shape field.
inline constexpr Text kLengthFieldWithOthers{
    4435,
    u"One or more network evaluators use the system managed shape length field as inputs in conjunction with other "
    u"fields.  Create a new field on the edge source, calculate the value of the new field using the VBScript logic "
    u"and have the field evaluator reference the new field."};
inline constexpr Text kShapeFieldWithOthers{
    4436,
    u"One or more network evaluators use the system managed shape field as inputs in conjunction with other fields.  "
    u"Create a new field on the edge source, calculate the value of the new field using the VBScript logic and have "
    u"the field evaluator reference the new field."};
inline constexpr Text kInputHasNoEdges{4437, u"The input network dataset has no edges, so there is nothing to dissolve."};
// The quotes are part of the text, so %1 must be the bare name.
inline constexpr Text kFeatureDatasetInOutput{4439,
                                              u"The feature dataset \"%1\" already exists in the output workspace."};
inline constexpr Text kTableInOutput{4440, u"The table \"%1\" already exists in the output workspace."};
inline constexpr Text kNetworkInOutput{4441, u"The network dataset \"%1\" already exists in the output workspace."};
inline constexpr Text kNoSystemJunctions{
    4449,
    u"The input network dataset cannot be dissolved because it contains no system junctions.  Edge features can only "
    u"be dissolved if connected by a system junction."};
inline constexpr Text kCreatingDefaultGrid{4455, u"Creating default spatial grid values."};
// Takes two arguments, not three: %1 is the attribute, and %2, the common field, is inserted in
// both places. The text warns of a doubtful result and does not refuse the input.
inline constexpr Text kScriptsDiffer{
    4456,
    u"The network attribute %1 uses field evaluators that read from one common field %2 but has differing VB Script "
    u"logic for the along and against digitized directions.  Features with common values in the %2 field will be "
    u"dissolved together, but this may be incorrect if the values depend on the digitized direction of the features."};
inline constexpr Text kAssumedOneway{
    4519,
    u"The restriction attribute %1 is assumed to be a oneway restriction that uses differing script logic to determine "
    u"attribute values for the along and against digitized directions."};
// A two-valent junction joins exactly two edges, so edges that meet at a junction of three stay
// separate.
inline constexpr Text kOnlyTwoValentJunctions{
    4551,
    u"Input network dataset does not support directions. Only edges forming two-valent junctions will be merged."};
inline constexpr Text kFeatureClassInOutput{4565, u"The feature class \"%1\" already exists in the output workspace."};
// Here %1 is the field, not the attribute, so the reader must find the attribute by the field it
// uses.
inline constexpr Text kSystemFieldInAttribute{4566,
                                              u"The input network dataset contains an attribute that references the "
                                              u"field \"%1\" which is system-managed and cannot be dissolved."};

}  // namespace trellion::text
