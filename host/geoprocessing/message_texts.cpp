#include "host/geoprocessing/message_texts.h"

#include <algorithm>

namespace trellion {
namespace {

struct Entry {
  message::Code code;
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
    {kNotANetworkDataset, u"The value is not a usable network dataset."},
};
// clang-format on

}  // namespace

StringView MessagePattern(message::Code code) {
  const auto* found = std::ranges::find(kTexts, code, &Entry::code);
  return found == std::end(kTexts) ? StringView() : found->pattern;
}

}  // namespace trellion
