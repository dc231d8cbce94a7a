/*
 * Supplies the shared parts of tools: display names, copied outputs and chained failure texts.
 */
#include "host/api/gp_function.h"

#include "platform/clone.h"

namespace trellion {

String GPFunctionBase::DisplayName() const {
  const auto is_capital = [&](std::size_t at) {
    return at >= name_.size() || (name_[at] >= u'A' && name_[at] <= u'Z');
  };
  String words;
  for (std::size_t at = 0; at < name_.size(); ++at) {
    // A capital starts a word unless capitals, or the name's end, surround it: in "MakeODCost" O
    // and C get a space, D does not.
    if (at > 0 && is_capital(at) && !(is_capital(at - 1) && is_capital(at + 1))) words += u' ';
    words += name_[at];
  }
  return words;
}

HRESULT GPFunctionBase::UpdateOutputAsInputValue(GPParameter& output, const GPParameter& input) {
  // Held locally first, so a failed copy leaves the output's old value.
  ComPtr<IGPValue> copy;
  RETURN_IF_FAILED(DeepCopy(input.value, &copy));
  output.value = std::move(copy);
  return S_OK;
}

HRESULT GPChainOtherError(HRESULT result, StringView text) {
  const String cause = TakeErrorInfo(result);
  return Failure(result, cause.empty() ? String(text) : Concat(text, u" ", cause));
}

}  // namespace trellion
