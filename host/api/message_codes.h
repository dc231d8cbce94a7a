/*
 * Gives message numbers names in an unscoped enum, so a code converts to `std::int32_t` without a
 * cast, while the enclosing namespace keeps the short names apart from the rest of the program.
 */
#pragma once

#include <cstdint>

namespace trellion::message {

/// The host's message codes, sorted by number. Their texts are in host/geoprocessing/message_texts.cpp.
enum Code : std::int32_t {
  // Each value is written out, so adding a name between two others shifts no number.
  kNone = 0,
  kFieldExists = 12,
  kTableIsJoined = 50,
  kEmptyOutput = 117,
  kMustBePositive = 180,
  kCannotCreateOutput = 210,
  kCannotOpen = 229,
  kOutputExists = 258,
  kCannotReadParameter = 271,
  kWrongFieldType = 308,
  kCannotDelete = 317,
  kCannotLockSchema = 464,
  kFieldNotFound = 728,
  kDoesNotExist = 732,
  kValueRequired = 735,
  kNotInDomain = 800,
  kWrongFileType = 814,
  kMustBe = 816,
  kWrongWorkspaceType = 837,
  kWrongValueType = 840,
  kWrongDataType = 841,
  kWrongShapeType = 842,
  kOutOfRange = 843,
  kValueChanged = 844,
  kValueNotUsed = 845,
  kOutputInMemory = 846,
  kNameTooLong = 1945,
  kNotAnAnalysisLayer = 30001,
  kCannotStartEditing = 30005,
  kCannotSaveEdits = 30009,
  kNotANetworkDataset = 30033,
};

}  // namespace trellion::message
