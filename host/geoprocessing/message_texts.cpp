/*
 * Turns a message code into the English sentence pattern that reports it. The patterns sit in one
 * constant table that MessagePattern searches, and placeholders such as %1 and %2 mark where the
 * values of a particular message belong. Values are not filled in here: the pattern is handed out
 * as it stands. The table is built at compile time, so there is no state to set up and no order of
 * calls to keep.
 */
#include "host/geoprocessing/message_texts.h"

#include <algorithm>

namespace trellion {
namespace {

// One row of the table. The placeholder numbers are an agreement with the code that reports the
// message: %1 stands for the first value it passes, %2 for the second. Similar messages may number
// them differently. For kUnknownAttribute the attribute is %1 and the parameter %2, while for
// kUnknownAttributeParameter the parameter is %1 and the attribute %2. Renumbering a pattern
// without changing its callers would therefore put the right values in the wrong places.
struct Entry {
  // The key of the search. Each code should appear once, because the search stops at the first
  // match and a second row with the same code would never be seen. The order by number helps
  // people find a row; the search itself does not depend on it.
  message::Code code;
  // Views a string literal, which lives as long as the program, so the view can be copied freely.
  // With the values Speed, 1 and 50, the pattern of kOutOfRange reads: Speed must lie between 1
  // and 50. Some patterns carry the quotation marks around a placeholder themselves, as
  // kNotInDomain does for %1, so the value is passed without any. In that same pattern %2 takes
  // the whole list of choices as one value, and in kInvalidTemplate %2 stands where a full
  // sentence is expected.
  StringView pattern;
};

using namespace message;

// One line per code, sorted by number. Each text says what is wrong, with which value, and what to do.
// clang-format off
constexpr Entry kTexts[] = {
    {kFieldExists, u"The field %1 already exists."},
    {kTableIsJoined, u"A field cannot be added to a joined table."},
    {kEmptyOutput, u"The output has no rows."},
    {kMustBePositive, u"The value must be greater than zero."},
    {kCannotCreateOutput, u"Cannot create the output %1. Check that its folder exists and can be written to."},
    {kCannotOpen, u"Cannot open %1."},
    {kOutputExists, u"The output %1 already exists. Choose another name, or allow overwriting with --overwrite."},
    {kCannotReadParameter, u"A parameter value cannot be read."},
    {kWrongFieldType, u"The field does not have a type that this parameter accepts."},
    {kCannotDelete, u"Cannot delete %1. Check that no other program is using it."},
    {kCannotLockSchema, u"Cannot get exclusive use of the data. Wait until other commands have finished with it."},
    {kFieldNotFound, u"The field %1 does not exist in the table."},
    {kDoesNotExist, u"%1: \"%2\" does not exist or is not supported."},
    {kValueRequired, u"%1: a value is required."},
    {kNotInDomain, u"\"%1\" is not one of: %2."},
    {kWrongFileType, u"%1 must have one of these extensions: %2."},
    {kMustBe, u"%1 must be %2."},
    {kWrongWorkspaceType, u"The workspace must be a geodatabase (a folder NAME.gdb)."},
    {kWrongValueType, u"\"%1\" is not a valid %2."},
    {kWrongDataType, u"The data type %1 cannot stand for %2."},
    {kWrongShapeType, u"The shapes of %1 must be of one of these types: %2."},
    {kOutOfRange, u"%1 must lie between %2 and %3."},
    {kValueChanged, u"The tool changed \"%1\" to \"%2\"."},
    {kValueNotUsed, u"The value has no effect with the other settings given."},
    {kOutputInMemory, u"%1 is in memory and is gone when this command ends. Write it to a geodatabase to keep it."},
    {kNameTooLong, u"The analysis cannot be stored under that name in this workspace. Choose a shorter, plainer layer name."},
    {kNotAnAnalysisLayer, u"The value is not a network analysis layer. Give the name of a layer that a Make tool made in this workspace."},
    {kCannotStartEditing, u"Cannot start editing the workspace."},
    {kCannotSaveEdits, u"Cannot save the edits."},
    {kNotWhileEditing, u"This cannot be done while the network's workspace is being edited. Save or discard the edits first."},
    {kTurnsBeingEdited, u"Fields cannot be added to the turns while their workspace is being edited. Stop editing first."},
    {kNoAlternateIdField, u"No edge source of the network has a field %1. Name a field whose values identify the streets, other than the object ID."},
    {kBadAlternateIdType, u"The field %1 cannot hold alternate IDs. Name a field of numbers or texts."},
    {kCannotAddAlternateIds, u"The alternate ID fields cannot be added to the turns."},
    {kTurnFieldMissing, u"The field %1 is missing from %2. Run PopulateAlternateIDFields before the streets change."},
    {kCutoffsNotAscending, u"The first hierarchy cutoff must be less than the second."},
    {kNotANetworkDataset, u"The value is not a usable network dataset. Give a path such as city.gdb/Transport/Roads."},
    {kUnknownListItem, u"\"%1\" is not one of the names that this network offers here."},
    {kLayerExists, u"A layer of that name exists already. Choose another name, or replace it with --overwrite."},
    {kCutoffMissing, u"Give two hierarchy cutoffs, such as \"1 2\"."},
    {kCutoffNotANumber, u"The hierarchy cutoffs must be two whole numbers, such as \"1 2\"."},
    {kCutoffNegative, u"A hierarchy cutoff cannot be negative."},
    {kBreakNotANumber, u"The break value \"%1\" is not a number. Separate the values by blanks."},
    {kBreakNotPositive, u"Every break value must be greater than zero."},
    {kNoCostAttribute, u"The network has no cost attribute, so nothing can be solved on it. Add one to its template."},
    {kNotGreaterThanZero, u"The value must be greater than zero."},
    {kNoNetworkSources, u"The network has no sources."},
    {kCannotOpenNetwork, u"Cannot open the network dataset \"%1\". Give its path, as in city.gdb/Transport/Roads."},
    {kPathIsNoNetwork, u"%1 is some other kind of data than a network dataset."},
    {kNetworkNotBuildable, u"The network is marked as not buildable. Create it from a template without that mark."},
    {kCannotReadSolverProperties, u"The settings of the solver cannot be read."},
    {kBadMaximumEdges, u"The maximum number of edges must be from %1 to %2."},
    {kTurnsAtMostEdges, u"The turns cannot have more edges: their maximum number of edges must be %1"},
    {kNotAGeodatabaseNetwork, u"This works only for a network dataset in a geodatabase."},
    {kSolverRefusedValue, u"The value cannot be given to the solver."},
    {kTurnOutputExists, u"%1 already exists. It is replaced only with --overwrite, and never when it is an input."},
    {kNoTurnSource, u"The network has no turn source. Add one with CreateTurnFeatureClass."},
    {kCannotCreateTurnClass, u"A turn feature class cannot be made at %1. Give a folder, a geodatabase or a feature dataset, and a name that it accepts."},
    {kCannotReplaceTurnClass, u"The existing %1 cannot be removed."},
    {kDecayParameterIsZero, u"The parameter of a power or exponential function cannot be zero."},
    {kBadMarketShare, u"The target market share must be a percentage above 0 and at most 100."},
    {kTurnsNeedZ, u"The network connects its streets by Z values, so its turns need them too. Set has_z to ENABLED."},
    {kTurnFieldNotCopied, u"The field %1 belongs to the layout of a turn table, and is not copied."},
    {kNetworkTooNewToUpgrade, u"The network is of a later generation than this program's, and cannot be upgraded."},
    {kTimeOfDayOutOfRange, u"Give a date from 1970 on, a time alone, or a weekday as a date from 1899-12-31 (Sunday) to 1900-01-06."},
    {kNotWithHierarchy, u"%1 cannot be used together with the hierarchy. Switch one of them off."},
    {kTrafficLoginRefused, u"The traffic provider refused the login. Check the user name and the password or key."},
    {kTrafficDataNotUpdated, u"The traffic data was not updated. Check the provider, the regions and the output folder."},
    {kTrafficIncidentsNotUpdated, u"The traffic incidents were not updated. Check the provider, the regions and the feature class's location and name."},
    {kTrafficDownloadFailed, u"The download from the traffic provider failed, and the earlier data was kept. Check the feed, or try again later."},
    {kUnknownRestrictions, u"The network has no such restrictions, so they are not used: %1."},
    {kUnknownAttribute, u"The network has no attribute %1, so the value of its parameter %2 is not used."},
    {kBuildErrorsListed, u"The network was built, but some features could not be used as they are. They are listed in %1"},
    {kUnknownAttributeParameter, u"There is no parameter %1 of the attribute %2, so its value is not used."},
    {kBadAttributeParameterValue, u"The value given to the parameter %1 of the attribute %2 is not of its type."},
    {kNoOutputWorkspace, u"There is no geodatabase to keep the analysis in. Name one with --workspace."},
    {kUnknownSpatialReference, u"The network \"%1\" has no known coordinate system. Give its source data one and create it again."},
    {kCompressedNetwork, u"The network \"%1\" is in a compressed format, which is not supported."},
    {kUnsupportedDatabase, u"\"%1\" is in a kind of database that is not supported. Copy its data into a geodatabase (NAME.gdb)."},
    {kShapefileNetwork, u"A network of shapefiles cannot be built. Copy its sources into a geodatabase."},
    {kBadAttributeName, u"Fields cannot be named after the cost attribute \"%1\", which holds these characters: \"%2\". Rename it."},
    {kTrimDistanceNotPositive, u"With %1 the trim distance must be greater than zero."},
    {kCannotCreateNetwork, u"The network dataset cannot be created from the template."},
    {kCannotMakeTemplate, u"The network's definition cannot be written as a template."},
    {kCannotSaveTemplate, u"Cannot save the template as %1. Check that its folder exists and can be written to."},
    {kSignpostTableMissing, u"The template names the signpost streets table %1. Copy it into the workspace first."},
    {kHistoricalTrafficTableMissing, u"The template names the historical traffic table %1. Copy it into the workspace first."},
    {kLiveTrafficTableMissing, u"The template names the live traffic table %1. Copy it into the workspace first."},
    {kNotATemplateFile, u"The template must be a readable .xml file, which \"%1\" is not."},
    {kInvalidTemplate, u"%1 is not a valid network template. %2"},
    {kNotAFeatureDataset, u"\"%1\" is not a feature dataset. Give a path such as city.gdb/Transport."},
    {kLocationZIgnored, u"The locations have Z coordinates, which are ignored because the network does not use any."},
    {kLocationsLackZ, u"The network uses Z coordinates and the locations have none, so they may land on the wrong level."},
    {kLocationsLackVerticalSystem, u"The locations have Z coordinates but no vertical coordinate system; the network's is assumed."},
    {kNetworkLacksVerticalSystem, u"The network uses Z coordinates but has no vertical coordinate system; heights are not converted."},
    {kSignpostFeaturesMissing, u"The template names the signpost feature class %1. Copy it into the workspace first."},
    {kNoPortalAccess, u"The portal %1 cannot be reached, or does not admit you."},
    {kLayerStoredIn, u"The analysis is kept in %1."},
    {kDirectionsOutputFailed, u"The directions of the analysis cannot be stored."},
    {kNetworkIsStale, u"The sources of %1 have changed since it was built, and the analysis does not see the changes. Run BuildNetwork."},
    {kUnknownOverride, u"The solver has no setting \"%1\" to override, so it is not used."},
};
// clang-format on

}  // namespace

// Looks the code up by going through the table from its start, and returns the pattern with its
// placeholders still in it. The view points to constant data, so a caller may keep it and need not
// free anything. A code without a row is not an error here: it yields an empty view, which a
// caller can tell from a real pattern because no row has an empty text. A new code therefore needs
// a row in the table before its message has any words.
StringView MessagePattern(message::Code code) {
  // Compares only the code member of each row, through the projection. Searching an array yields a
  // plain pointer, and for an unknown code it is the one past the last row, which must not be
  // read. The search is linear, which suits a table of this size and keeps it correct even if a
  // row is put in out of order.
  const auto* found = std::ranges::find(kTexts, code, &Entry::code);
  // The end test comes first, so the pattern is read only from a real row. For kCannotOpen, for
  // instance, the pointer stops at its row and the result is the pattern: Cannot open %1.
  return found == std::end(kTexts) ? StringView() : found->pattern;
}

}  // namespace trellion
