#pragma once

#include "host/api/gp_environment.h"
#include "host/api/gp_messages.h"
#include "host/api/gp_parameters.h"
#include "platform/cancel.h"

namespace trellion {

/// A tool. The host asks one tool object for its parameters, validates them as they are filled in, and executes it.
struct IGPFunction2 : IUnknown {
  static constexpr Guid kIid = "371DD95A-3B31-4BCB-8429-51C0B7D404EE"_guid;
  /// The newer tools answer this identifier too, with the same face.
  static constexpr Guid kNewerIid = "2CB3B43D-0077-449E-BB2D-EAF5C054B330"_guid;

  virtual String Name() const = 0;
  virtual String DisplayName() const = 0;
  /// A new list, with default values.
  virtual HRESULT get_ParameterList(GPParameters* parameters) = 0;

  /// `messages` comes with one empty message per parameter. With `update_values` the tool may fill in defaults.
  virtual HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                           IGPMessages& messages) = 0;
  /// S_FALSE or E_ABORT when it was cancelled.
  virtual HRESULT Execute(GPParameters& parameters, ITrackCancel* cancel, IGPEnvironmentManager& environment,
                          IGPMessages& messages) = 0;

  virtual HRESULT UpdateParameters(GPParameters& parameters, IGPEnvironmentManager& environment) = 0;
  virtual HRESULT UpdateMessages(GPParameters& parameters, IGPEnvironmentManager& environment,
                                 IGPMessages& messages) = 0;
};

/// Answered by a tool that has a say in whether it runs as a background job.
struct IGPToolBackgroundImpl : IUnknown {
  static constexpr Guid kIid = "2AB653C6-5E5C-4403-B767-BFA7FC47840B"_guid;

  virtual HRESULT get_SupportsBackground(bool* supported) = 0;
};

/// What every tool shares. Parameters are read and written through `GPParameter`, environment settings through
/// `IGPEnvironmentManager`, and edits are bracketed with `EditSession`.
class GPFunctionBase : public IGPFunction2 {
 public:
  String Name() const override { return name_; }
  /// The name, in words: "Make OD Cost Matrix Layer".
  String DisplayName() const override;

  HRESULT UpdateParameters(GPParameters&, IGPEnvironmentManager&) override { return S_OK; }
  HRESULT UpdateMessages(GPParameters&, IGPEnvironmentManager&, IGPMessages&) override { return S_OK; }

  /// E_ABORT once the user has cancelled. The host itself checks before it executes a tool.
  static HRESULT CheckTrackCancel(ITrackCancel* cancel) { return IsCancelled(cancel) ? E_ABORT : S_OK; }
  /// Makes an output a copy of an input.
  static HRESULT UpdateOutputAsInputValue(GPParameter& output, const GPParameter& input);

 protected:
  void SetName(StringView name) { name_ = name; }

 private:
  String name_;
};

/// Puts `text` in front of the description of a failure, and returns the failure.
HRESULT GPChainOtherError(HRESULT result, StringView text);

}  // namespace trellion
