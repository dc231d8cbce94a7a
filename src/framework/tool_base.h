#pragma once

#include <span>

#include "host/api/gp_function.h"
#include "host/api/gp_utilities.h"
#include "src/framework/parameter_table.h"
#include "src/module/unknown.h"

namespace trellion {

struct IGPTQUtilities;

/// The helper objects of a tool, made when first needed. One that cannot be made stays null and is not tried again.
struct ToolContext {
  ComPtr<IUnknown> utilities;  ///< The module's `GPTQUtilities`.
  ComPtr<IGPUtilities> gp_utilities;
  bool initialised = false;

  void EnsureCreated();
};

/// The base of every tool. A tool names itself, hands over its parameter table and implements `Execute`:
///
///     class GPTQSolve final : public GPTQFunctionBase {
///      public:
///       static constexpr ClassIdentity kClass{u"GPTQSolve", clsid::kGPTQSolve};
///       explicit GPTQSolve(IUnknown* outer = nullptr)
///           : GPTQFunctionBase(outer, kClass, u"Solve", Packed<kParameters>) {}
class GPTQFunctionBase : public Implements<Unknown, GPFunctionBase> {
 public:
  /// The newer tools answer a second identifier of the tool interface.
  enum class Generation { Older, Newer };

  /// `identity` and `rows` must outlive the tool.
  GPTQFunctionBase(IUnknown* outer, const ClassIdentity& identity, StringView tool_name, ParameterTable rows,
                   Generation generation = Generation::Older);

  HRESULT InternalQueryInterface(const Guid& iid, void** object) override;

  /// Builds the tool's rows. A tool overrides it to add what no row can say.
  HRESULT get_ParameterList(GPParameters* parameters) override;
  /// `UpdateParameters`, the framework's checks, `UpdateMessages`.
  HRESULT Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                   IGPMessages& messages) override;
  /// Lets a tool that makes an analysis layer put its own parameters on the solver.
  virtual HRESULT ApplyParametersToSolver(GPParameters&, IGPMessages&) { return E_NOTIMPL; }

  /// The framework's checks, for a tool with its own `Validate`. A parameter that passes keeps the message it had.
  void InternalValidate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                        IGPMessages& messages);
  /// The framework's checks of one input. Answers whether it is usable, and marks the parameter when it is not.
  bool TestInputParameter(const GPParameters& parameters, std::int32_t index, IGPMessages& messages);
  /// The fields and shapes of a parameter's data. Null for an empty value, and for one that is no table.
  ComPtr<IDETable> DescribeTable(const GPParameter& parameter);
  /// Makes the output a copy of the input, unless `messages` hold an error.
  static HRESULT DeriveOutputFromInput(GPParameter& output, const GPParameter& input, const IGPMessages& messages);

  /// Adds an error that describes a failure, and returns `result`. Adds nothing for a success code.
  HRESULT ReportError(HRESULT result, IGPMessages& messages, bool with_error_info = true);
  /// Adds a coded error and then the failure behind it; returns `result`.
  HRESULT Fail(HRESULT result, IGPMessages& messages, message::Code code, StringArray inserts = {});
  /// For an edit session that could not start: the failure's reason where it gives one, such as that the workspace is
  /// read-only or that another command went on writing, which kCannotStartEditing would only precede; otherwise that.
  HRESULT FailToStartEditing(HRESULT result, IGPMessages& messages);
  /// Says that the run was cancelled, and returns S_FALSE.
  static HRESULT ReportCancelled(IGPMessages& messages);

  IGPUtilities& GPUtilities() { return *Context().gp_utilities; }
  /// A face of the module's own utilities object.
  template <class Face = IGPTQUtilities>
  ComPtr<Face> Utilities() {
    return As<Face>(Context().utilities);
  }
  ToolContext& Context();

  /// Whether the running `Validate` may fill in defaults.
  bool UpdatesValues() const { return update_values_; }

 private:
  ParameterTable rows_;
  Generation generation_;
  ToolContext context_;
  bool update_values_ = false;
};

}  // namespace trellion
