#pragma once

#include "host/api/gp_values.h"

namespace trellion {

/// The names of the environment settings.
namespace environment {
inline constexpr StringView kWorkspace = u"workspace";
inline constexpr StringView kScratchWorkspace = u"scratchWorkspace";
/// A geodatabase and a folder for temporary data. Both follow from the scratch workspace, and exist once asked for.
inline constexpr StringView kScratchGdb = u"scratchGDB";
inline constexpr StringView kScratchFolder = u"scratchFolder";
inline constexpr StringView kOutputCoordinateSystem = u"outputCoordinateSystem";
inline constexpr StringView kOverwriteOutput = u"overwriteOutput";
inline constexpr StringView kConfigKeyword = u"configKeyword";
}  // namespace environment

/// The settings that a tool runs under.
struct IGPEnvironmentManager : IUnknown {
  static constexpr Guid kIid = "FA365292-4E17-4B8C-A0D6-91C35F7E2B84"_guid;

  /// The value of a setting; null when it is not set.
  virtual ComPtr<IGPValue> FindEnvironment(StringView name) = 0;
  virtual void SetEnvironment(StringView name, ComPtr<IGPValue> value) = 0;

  /// The text of a setting, which for a workspace or a folder is its catalog path; empty when it is not set.
  String Text(StringView name) {
    const auto value = FindEnvironment(name);
    return value ? value->GetAsText() : String();
  }
  String GetCurrentWorkspace() { return Text(environment::kWorkspace); }
  String GetScratchWorkspace() { return Text(environment::kScratchWorkspace); }
  String GetConfigKeyword() { return Text(environment::kConfigKeyword); }
  bool GetOverwriteOutputs() { return Text(environment::kOverwriteOutput) == u"true"; }
};

namespace clsid {
inline constexpr Guid kGPEnvironmentManager = "7C41E2B0-5D68-4F1A-A3C9-2B8E64D07A10"_guid;
}

}  // namespace trellion
