#include "host/geoprocessing/tool_runner.h"

#include <algorithm>
#include <set>
#include <vector>

#include "host/api/catalog.h"
#include "host/api/value_text.h"
#include "host/geoprocessing/messages.h"
#include "host/geoprocessing/suggestions.h"
#include "host/geoprocessing/tool_dialog.h"
#include "host/geoprocessing/toolbox.h"
#include "platform/files.h"
#include "platform/guarded.h"
#include "platform/text.h"

namespace trellion {
namespace {

HRESULT Misuse(String text) { return Failure(E_INVALIDARG, std::move(text)); }

/// Far more than any value needs, and little enough to read whole.
constexpr std::size_t kLargestValueFile = std::size_t{16} << 20;

/// The line end that closes a file is no part of the value.
HRESULT ReadValueFromFile(StringView path, ITrackCancel* cancel, String* text) {
  std::string bytes;
  const HRESULT read = ReadFile(path, &bytes, kLargestValueFile, cancel);
  if (read == S_FALSE)
    return Misuse(
        Concat(u"\"", path, u"\" holds more than 16 MB, which is more than any value needs. Give a smaller file."));
  RETURN_IF_FAILED(read);
  while (bytes.ends_with('\n') || bytes.ends_with('\r')) bytes.pop_back();
  // An empty file is more likely a mistake than a wish for the default, which leaving the value out gives.
  if (bytes.empty())
    return Misuse(
        Concat(u"\"", path, u"\" is empty. Give a file that holds the value, or leave the value out for its default."));
  // Each byte that is not UTF-8 would become another character without a word, as it would in an argument.
  if (!IsUtf8(bytes))
    return Misuse(
        Concat(u"\"", path, u"\" is not UTF-8 text, so its value cannot be kept as it is. Save it in UTF-8."));
  return Return(text, FromUtf8(bytes));
}

HRESULT FindSettableParameter(const GPParameters& parameters, StringView name, std::size_t* index) {
  const GPParameter* parameter = FindParameter(parameters, name);
  if (parameter && parameter->kind == ParameterKind::Derived)
    return Misuse(parameter->name + u" is an output that the tool fills in.");
  if (parameter) return Return(index, static_cast<std::size_t>(parameter - parameters.data()));

  StringArray names;
  for (const GPParameter& each : parameters)
    if (each.kind != ParameterKind::Derived) names.push_back(each.name);
  const String nearest = DidYouMean(name, names);
  return Misuse(Concat(u"The tool has no parameter \"", name, u"\".",
                       nearest.empty() ? Concat(u" It has: ", Join(names, u", "), u".") : nearest));
}

HRESULT ReadArguments(const StringArray& arguments, const GPParameters& parameters, ITrackCancel* cancel,
                      GivenTexts* texts) {
  std::set<std::size_t> seen;
  for (const StringView argument : arguments) {
    const std::size_t equals = argument.find(u'=');
    if (equals == StringView::npos) return Misuse(Concat(u"\"", argument, u"\" is not of the form name=value."));
    std::size_t index = 0;
    RETURN_IF_FAILED(FindSettableParameter(parameters, argument.substr(0, equals), &index));
    if (!seen.insert(index).second) return Misuse(parameters[index].name + u" is given twice.");

    const StringView text = argument.substr(equals + 1);
    if (text == u"@") {
      return Misuse(Concat(parameters[index].name, u"=@ needs the name of a file after the @, as in ",
                           parameters[index].name, u"=@value.txt."));
    } else if (text.starts_with(u'@')) {
      RETURN_IF_FAILED(ReadValueFromFile(text.substr(1), cancel, &(*texts)[index]));
    } else if (text != kEmptyMark) {
      (*texts)[index] = text;
    }
  }
  return S_OK;
}

/// A warning of validation that an output which exists is replaced, as with --overwrite.
bool IsOfReplacement(message::Code code) {
  return code == message::kLayerExists || code == message::kOutputExists || code == message::kDatasetExists;
}

class ToolRunner {
 public:
  explicit ToolRunner(const ToolRequest& request) : request_(request) { run_.tool = request.tool; }

  ToolRun Run() && {
    run_.result = Guarded([&] { return Prepare(); });
    const bool misnamed = FAILED(run_.result) && !is_well_formed_;
    if (SUCCEEDED(run_.result)) run_.result = Guarded([&] { return ValidateAndExecute(); });
    ReportFailure(run_.result, *messages_, true);

    run_.outcome = misnamed || lacks_required_value_              ? ToolOutcome::Misused
                   : WasCancelled()                               ? ToolOutcome::Cancelled
                   : FAILED(run_.result) || messages_->HasError() ? ToolOutcome::Failed
                                                                  : ToolOutcome::Succeeded;
    // A tool may tell of what a cancel cut short, such as an edit that could not start, in its own words alone.
    if (run_.outcome == ToolOutcome::Cancelled) ReportFailure(E_ABORT, *messages_, false);
    if (run_.outcome == ToolOutcome::Succeeded) session_.KeepWhatItWrote();
    if (run_.outcome != ToolOutcome::Succeeded) session_.RemoveWhatItMade();
    return std::move(run_);
  }

 private:
  HRESULT Prepare() {
    RETURN_IF_FAILED(CreateTool(request_.tool, &tool_));
    run_.tool = tool_->Name();
    is_well_formed_ = true;
    RETURN_IF_FAILED(tool_->get_ParameterList(&parameters_));
    const HRESULT read = ReadArguments(request_.arguments, parameters_, request_.cancel.Get(), &texts_);
    // A file that was still being waited for when the run was cancelled is no misuse.
    is_well_formed_ = SUCCEEDED(read) || read == E_ABORT;
    return is_well_formed_ ? session_.Open(request_.options) : read;
  }

  HRESULT ValidateAndExecute() {
    // Validation and execution alike find each geodatabase that they open still open, and it is closed as they end.
    const GeodatabasesHeldOpen held;
    const auto findings = MakeMessageList();
    const HRESULT validated = FillInParameters(*tool_, texts_, session_.Environment(), parameters_, *findings);
    // What an interrupted validation found may be due to the interruption.
    if (IsCancelled(request_.cancel.Get())) return Failure(E_ABORT, u"Cancelled.");
    std::vector<GPMessage> replacements;
    for (const GPMessage& finding : findings->Messages()) {
      // That an output which exists is replaced is told of the run's outcome, so only once the run has replaced it.
      if (finding.severity == Severity::Warning && IsOfReplacement(finding.code)) {
        replacements.push_back(finding);
        continue;
      }
      messages_->Add(finding);
      // A required value that the call leaves out is a misuse of the tool, as a parameter that it lacks is.
      if (finding.IsError() && finding.code == message::kValueRequired) lacks_required_value_ = true;
    }
    RETURN_IF_FAILED(validated);
    ClearErrorInfo();
    if (findings->HasError()) return E_INVALIDARG;

    const HRESULT executed = tool_->Execute(parameters_, request_.cancel.Get(), session_.Environment(), *messages_);
    ReportFailure(executed, *messages_, true);
    // Even a failed run may have changed a layer's data, and the stored layer has to agree with it.
    const HRESULT stored = ReportFailure(session_.Map().StoreChanges(), *messages_, true);
    const bool succeeded = executed == S_OK && SUCCEEDED(stored) && !messages_->HasError();
    if (succeeded && !IsCancelled(request_.cancel.Get()))
      for (const GPMessage& replacement : replacements) messages_->Add(replacement);
    CollectOutputs(succeeded);
    return FAILED(stored) && SUCCEEDED(executed) ? stored : executed;
  }

  /// A run that failed made nothing, whatever its parameters hold, and a flag that tells of its success says false.
  /// An output that is left empty was not made either, as the route data that a run was not asked to save.
  void CollectOutputs(bool were_made) {
    for (std::int32_t index = 0; const GPParameter& parameter : parameters_) {
      const std::int32_t position = index++;
      if (parameter.direction != ParameterDirection::Output) continue;
      if (!were_made) {
        if (As<IGPBoolean>(parameter.value)) run_.outputs.emplace_back(parameter.name, u"false");
        continue;
      }
      if (parameter.Text().empty()) continue;
      run_.outputs.emplace_back(parameter.name, parameter.Text());
      if (IsGoneAfterwards(parameter.Text()))
        messages_->SetWarningParameter(position, message::kOutputInMemory, {parameter.Text()});
    }
  }

  bool IsGoneAfterwards(StringView output) {
    return IsInMemory(output) || (!session_.Map().IsLasting() && session_.Map().Has(output));
  }

  /// A solve that is told to continue after a failure answers S_OK even to a cancel.
  bool WasCancelled() const {
    const bool fell_short = run_.result != S_OK || run_.Find(message::kSolveFailedButContinues);
    return run_.result == E_ABORT || run_.Find(message::kSolveCancelled) ||
           (fell_short && IsCancelled(request_.cancel.Get())) ||
           std::ranges::count(run_.messages, Severity::Abort, &ToolMessage::severity);
  }

  void Record(const GPMessage& message) {
    ToolMessage& recorded = run_.messages.emplace_back(ToolMessage{message, {}});
    if (message.parameter >= 0 && message.parameter < std::ssize(parameters_))
      recorded.parameter_name = parameters_[static_cast<std::size_t>(message.parameter)].name;
    if (message.code == message::kNotInDomain && message.inserts.size() == 2)
      recorded.text += DidYouMean(message.inserts[0], DelimitedList(message.inserts[1], u','));
    if (request_.on_message) request_.on_message(recorded);
  }

  const ToolRequest& request_;
  ToolRun run_;
  Session session_;
  ComPtr<IGPMessages> messages_ = MakeMessageList([this](const GPMessage& message) { Record(message); });
  ComPtr<IGPFunction2> tool_;
  GPParameters parameters_;
  GivenTexts texts_;
  bool is_well_formed_ = false;  ///< The tool and its parameters were named rightly.
  bool lacks_required_value_ = false;
};

}  // namespace

String ToolRun::Output(StringView name) const {
  const auto found = std::ranges::find(outputs, name, &std::pair<String, String>::first);
  return found == outputs.end() ? String() : found->second;
}

const ToolMessage* ToolRun::Find(message::Code code) const {
  const auto found = std::ranges::find(messages, code, &ToolMessage::code);
  return found == messages.end() ? nullptr : &*found;
}

ToolRun RunTool(const ToolRequest& request) { return ToolRunner(request).Run(); }

}  // namespace trellion
