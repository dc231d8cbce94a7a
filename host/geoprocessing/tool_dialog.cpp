#include "host/geoprocessing/tool_dialog.h"

#include "host/geoprocessing/data_lookup.h"
#include "host/geoprocessing/validation.h"
#include "platform/clone.h"
#include "platform/files.h"

namespace trellion {
namespace {

/// Stops a tool whose values never settle.
constexpr int kMostValidations = 10;

class ToolDialog {
 public:
  ToolDialog(IGPFunction2& tool, IGPEnvironmentManager& environment, GPParameters& parameters, IGPMessages& findings)
      : tool_(tool), environment_(environment), parameters_(parameters), findings_(findings) {}

  HRESULT FillIn(const GivenTexts& texts) {
    RETURN_IF_FAILED(TakeDefaultsFromEnvironment());
    // Other defaults may hang on a first parameter that starts with a value, so the tool sees it on its own first.
    if (texts.empty() || !LacksValue(parameters_.front())) Validate(true);
    for (const auto& [index, text] : texts) {
      RETURN_IF_FAILED(Enter(index, text));
      // A half-filled dialog is expected to fail its checks; only the last validation counts.
      Validate(true);
    }
    RETURN_IF_FAILED(PutBackGivenValues());
    const HRESULT result = ValidateUntilSettled();
    ExcuseDroppedValues();
    RemarkOnGivenValues();
    return result;
  }

 private:
  struct Given {
    ComPtr<IGPValue> value;  ///< Out of the tool's reach.
    GPMessage problem;       ///< With the text.
  };

  HRESULT TakeDefaultsFromEnvironment() {
    for (GPParameter& parameter : parameters_) {
      const auto setting =
          parameter.environment.empty() ? nullptr : environment_.FindEnvironment(parameter.environment);
      if (setting) RETURN_IF_FAILED(DeepCopy(setting, &parameter.value));
    }
    return S_OK;
  }

  HRESULT Enter(std::size_t index, StringView text) {
    GPParameter& parameter = parameters_[index];
    Given& given = given_[index];
    given.problem = parameter.SetText(text);
    given.value = parameter.value;
    // A name that leads nowhere stays as it was typed, for the validation to report.
    ComPtr<IGPValue> decoded;
    if (parameter.direction == ParameterDirection::Input && SUCCEEDED(DecodeData(*given.value, &decoded)))
      given.value = decoded;
    return Put(given, parameter);
  }

  static HRESULT Put(const Given& given, GPParameter& parameter) {
    parameter.altered = true;
    parameter.validated = false;
    return DeepCopy(given.value, &parameter.value);
  }

  /// A URL that has gained its closing slash is still the one that was given.
  static bool Holds(const GPParameter& parameter, const Given& given) {
    const String text = given.value->GetAsText();
    // The case of a file's name matters, as that of a keyword does not.
    if (As<IDEFile>(given.value) || As<IDEFolder>(given.value)) return parameter.Text() == text;
    return parameter.Is(text) || (PathIsURL(text) && parameter.Is(text + u'/'));
  }

  HRESULT PutBackGivenValues() {
    for (const auto& [index, given] : given_)
      if (!Holds(parameters_[index], given)) RETURN_IF_FAILED(Put(given, parameters_[index]));
    return S_OK;
  }

  HRESULT Validate(bool update_values) {
    ClearErrorInfo();
    findings_.InitializeMessages(static_cast<std::int32_t>(parameters_.size()));
    const HRESULT result = tool_.Validate(parameters_, update_values, environment_, findings_);
    for (GPParameter& parameter : parameters_) parameter.validated = true;
    return result;
  }

  std::vector<std::pair<String, bool>> InputStates() const {
    std::vector<std::pair<String, bool>> states;
    for (const GPParameter& parameter : parameters_)
      if (parameter.kind != ParameterKind::Derived) states.emplace_back(parameter.Text(), parameter.enabled);
    return states;
  }

  HRESULT ValidateUntilSettled() {
    for (int round = 1;; ++round) {
      const auto before = InputStates();
      const HRESULT result = Validate(false);
      if (InputStates() == before || round == kMostValidations) return result;
    }
  }

  /// A tool drops the values that hang on a bad one. The user did give them, and is not told that they are missing.
  void ExcuseDroppedValues() {
    for (const auto& [index, given] : given_) {
      const auto position = static_cast<std::int32_t>(index);
      const GPMessage finding = findings_.Message(position);
      if (finding.code != message::kValueRequired || given.value->IsEmpty()) continue;
      findings_.ClearParameterMessage(position);
      if (!findings_.HasError()) findings_.Replace(position, finding);
    }
  }

  void RemarkOnGivenValues() {
    for (const auto& [index, given] : given_) {
      const GPParameter& parameter = parameters_[index];
      const auto position = static_cast<std::int32_t>(index);
      // A value that nothing uses is not wrong for anything; it only has no effect.
      if (given.problem.IsError() && parameter.enabled) {
        findings_.Replace(position, given.problem);
      } else if (findings_.Message(position).severity != Severity::Info ||
                 (parameter.IsEmpty() && findings_.HasError())) {
        // Beside an error, a value that was dropped is most likely its consequence.
        continue;
      } else if (!parameter.enabled) {
        findings_.SetWarningParameter(position, message::kValueNotUsed);
      } else if (!Holds(parameter, given) && !given.value->IsEmpty()) {
        // An empty value asks for the default, so filling one in changes nothing that was given.
        findings_.SetWarningParameter(position, message::kValueChanged, {given.value->GetAsText(), parameter.Text()});
      } else if (given.problem.severity == Severity::Warning) {
        // What the value's text gives that the value cannot hold, such as a time's offset from UTC.
        findings_.Replace(position, given.problem);
      }
    }
  }

  IGPFunction2& tool_;
  IGPEnvironmentManager& environment_;
  GPParameters& parameters_;
  IGPMessages& findings_;
  std::map<std::size_t, Given> given_;
};

}  // namespace

HRESULT FillInParameters(IGPFunction2& tool, const GivenTexts& texts, IGPEnvironmentManager& environment,
                         GPParameters& parameters, IGPMessages& findings) {
  return ToolDialog(tool, environment, parameters, findings).FillIn(texts);
}

}  // namespace trellion
