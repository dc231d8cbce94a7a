/*
 * Gives tools their shared behaviour: parameter lists built from a table, validation in a fixed
 * order, and errors turned into messages. Helper objects are reached through Context, which
 * creates them on first use. Validation passes from the tool's own update step to the framework's
 * checks and back to the tool for the messages. The failure helpers add messages and hand back a
 * result the tool can return.
 */
#include "src/framework/tool_base.h"

#include "src/resources/framework_texts.h"
#include "trellion/class_ids.h"

namespace trellion {

void ToolContext::EnsureCreated() {
  // The flag is set before anything is created, so later calls return at once whatever came of the
  // first.
  if (std::exchange(initialised, true)) return;
  utilities = Create<IUnknown>(clsid::kGPTQUtilities);
  gp_utilities = Create<IGPUtilities>(clsid::kGPUtilities);
}

GPTQFunctionBase::GPTQFunctionBase(IUnknown* outer, const ClassIdentity& identity, StringView tool_name,
                                   ParameterTable rows, Generation generation)
    : Implements(outer, identity), rows_(rows), generation_(generation) {
  SetName(tool_name);
}

HRESULT GPTQFunctionBase::InternalQueryInterface(const Guid& iid, void** object) {
  // The second identifier is answered with the IGPFunction2 interface. An older tool passes it on
  // unchanged.
  const bool is_tool_face = generation_ == Generation::Newer && iid == kNewerIid;
  return Implements::InternalQueryInterface(is_tool_face ? IGPFunction2::kIid : iid, object);
}

HRESULT GPTQFunctionBase::get_ParameterList(GPParameters* parameters) { return BuildParameters(rows_, parameters); }

HRESULT GPTQFunctionBase::Validate(GPParameters& parameters, bool update_values, IGPEnvironmentManager& environment,
                                   IGPMessages& messages) {
  // Stored first so that UpdateParameters can ask UpdatesValues. The value stays until the next
  // Validate.
  update_values_ = update_values;
  RETURN_IF_FAILED(UpdateParameters(parameters, environment));
  InternalValidate(parameters, update_values, environment, messages);
  // Runs last so that the tool sees the messages of the framework's checks. A failed
  // UpdateParameters skips both.
  RETURN_IF_FAILED(UpdateMessages(parameters, environment, messages));
  return S_OK;
}

void GPTQFunctionBase::InternalValidate(GPParameters& parameters, bool update_values,
                                        IGPEnvironmentManager& environment, IGPMessages& messages) {
  GPUtilities().InternalValidate(parameters, update_values, environment, messages);
}

bool GPTQFunctionBase::TestInputParameter(const GPParameters& parameters, std::int32_t index, IGPMessages& messages) {
  const GPMessage problem = GPUtilities().ValidateInput(parameters, index);
  if (!problem.IsEmpty()) messages.Replace(index, problem);
  // A warning is put on the parameter but still counts as usable.
  return !problem.IsError();
}

ComPtr<IDETable> GPTQFunctionBase::DescribeTable(const GPParameter& parameter) {
  ComPtr<IDataElement> element;
  if (!parameter.IsEmpty()) GPUtilities().DecodeDataElement(*parameter.value, &element);
  return As<IDETable>(element);
}

HRESULT GPTQFunctionBase::DeriveOutputFromInput(GPParameter& output, const GPParameter& input,
                                                const IGPMessages& messages) {
  // With an error present the output stays as it was, and the answer is still S_OK.
  return messages.HasError() ? S_OK : UpdateOutputAsInputValue(output, input);
}

HRESULT GPTQFunctionBase::ReportError(HRESULT result, IGPMessages& messages, bool with_error_info) {
  const auto reporter = As<IGPMessageReporter>(Context().gp_utilities);
  // E_NOINTERFACE takes the place of the given result when the utilities offer no reporter.
  return reporter ? reporter->ReportError(result, messages, with_error_info) : E_NOINTERFACE;
}

HRESULT GPTQFunctionBase::Fail(HRESULT result, IGPMessages& messages, message::Code code, StringArray inserts) {
  messages.AddError(code, std::move(inserts));
  return ReportError(result, messages);
}

HRESULT GPTQFunctionBase::FailToStartEditing(HRESULT result, IGPMessages& messages) {
  std::u16string reason = TakeErrorInfo(result);
  // An abort gets the coded message even when it has a reason, and so does a failure without one.
  if (reason.empty() || result == E_ABORT)
    return Fail(Failure(result, std::move(reason)), messages, message::kCannotStartEditing);
  return ReportError(Failure(result, std::move(reason)), messages);
}

HRESULT GPTQFunctionBase::ReportCancelled(IGPMessages& messages) {
  messages.AddAbort(LoadText(text::kCancelled));
  // S_FALSE is a success code, so a FAILED test lets it through; callers must compare with it to
  // notice a cancelled run.
  return S_FALSE;
}

ToolContext& GPTQFunctionBase::Context() {
  context_.EnsureCreated();
  return context_;
}

}  // namespace trellion
