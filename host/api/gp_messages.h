#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "host/api/message_codes.h"
#include "platform/activation.h"

namespace trellion {

enum class Severity : std::int32_t { Info = 0, Warning = 50, Error = 100, Abort = 200 };

/// One thing that the user is told. A default one says nothing. Stands for the message object
/// {FD0BB2D3-6C4E-43AF-B084-A806A6C8E66E} with {ED4B67F0-B72B-42F7-B033-BD62C8ED163F} and
/// {93D8ACCB-3A6E-4FA2-B283-197EE5D0E334}.
struct GPMessage {
  static constexpr std::int32_t kNoParameter = -1;

  Severity severity = Severity::Info;
  message::Code code = message::kNone;
  StringArray inserts{};
  String text{};  ///< When left empty, the list that takes the message writes it from the code and the inserts.
  std::int32_t parameter = kNoParameter;

  static GPMessage Error(message::Code code, StringArray inserts = {}) {
    return {Severity::Error, code, std::move(inserts)};
  }
  static GPMessage Warning(message::Code code, StringArray inserts = {}) {
    return {Severity::Warning, code, std::move(inserts)};
  }

  bool IsError() const { return severity == Severity::Error; }
  bool IsEmpty() const { return severity == Severity::Info && code == message::kNone && text.empty(); }
};

/// What a validation or a run has to say. A validation's list holds one message per parameter, at the parameter's
/// position; a run's list only grows. Code that sets or adds messages need not know which kind it has.
struct IGPMessages : IUnknown {
  static constexpr Guid kIid = "0696AA9D-C26B-4A3E-89B7-3763EA11F16C"_guid;

  /// Starts over with one empty message per parameter.
  virtual void InitializeMessages(std::int32_t parameter_count) = 0;
  virtual const std::vector<GPMessage>& Messages() const = 0;
  /// The message of a parameter; an empty one when it has none.
  virtual GPMessage Message(std::int32_t parameter) const = 0;
  virtual void Add(GPMessage message) = 0;
  /// Replaces the message of a parameter; a list without a place for it appends it.
  virtual void Replace(std::int32_t parameter, GPMessage message) = 0;
  virtual bool HasError() const = 0;

  void AddError(message::Code code, StringArray inserts = {}) { Add(GPMessage::Error(code, std::move(inserts))); }
  void AddWarning(message::Code code, StringArray inserts = {}) { Add(GPMessage::Warning(code, std::move(inserts))); }
  void AddInfo(message::Code code, StringArray inserts = {}) { Add({Severity::Info, code, std::move(inserts)}); }
  /// Adds a text of the caller's own, without a code.
  void AddText(StringView text, Severity severity = Severity::Info) {
    Add({.severity = severity, .text = String(text)});
  }
  /// Says that the run was cancelled.
  void AddAbort(StringView text) { AddText(text, Severity::Abort); }

  void SetBadParameter(std::int32_t parameter, message::Code code, StringArray inserts = {}) {
    Replace(parameter, GPMessage::Error(code, std::move(inserts)));
  }
  void SetWarningParameter(std::int32_t parameter, message::Code code, StringArray inserts = {}) {
    Replace(parameter, GPMessage::Warning(code, std::move(inserts)));
  }
  /// Marks a parameter with the error "`subject` must be `expectation`."
  void BadParameter(std::int32_t parameter, StringView subject, StringView expectation) {
    SetBadParameter(parameter, message::kMustBe, {String(subject), String(expectation)});
  }
  void ClearParameterMessage(std::int32_t parameter) { Replace(parameter, {}); }
};

/// Turns failed calls into messages. A face of the geoprocessing utilities.
struct IGPMessageReporter : IUnknown {
  static constexpr Guid kIid = "A440EC5F-34B5-45B3-BCD1-AE631CF84214"_guid;

  /// Adds an error that describes `result`, in the words of the thread's error information when `with_error_info` is
  /// set. Adds nothing for a success code. Returns `result`.
  virtual HRESULT ReportError(HRESULT result, IGPMessages& messages, bool with_error_info) = 0;
};

namespace clsid {
inline constexpr Guid kGPMessages = "6D59957C-EAD2-491B-963C-2C41FEB79C2F"_guid;
}

/// A new list, with one empty message per parameter.
inline ComPtr<IGPMessages> CreateMessages(std::int32_t parameter_count = 0) {
  auto messages = Create<IGPMessages>(clsid::kGPMessages);
  messages->InitializeMessages(parameter_count);
  return messages;
}

}  // namespace trellion
