#include "host/geoprocessing/messages.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "host/geoprocessing/data_lookup.h"
#include "host/geoprocessing/message_texts.h"
#include "platform/format.h"

namespace trellion {
namespace {

/// The messages that tell of a name that finds nothing, with the place of the name among their inserts.
struct LookedUpName {
  message::Code code;
  std::size_t insert;
};
constexpr LookedUpName kLookedUpNames[] = {
    {message::kDoesNotExist, 1},
    {message::kNotAFeatureDataset, 0},
};

/// `inserts` as `pattern` shows them: each value that it quotes, as "%1", shortened.
StringArray ShownInserts(StringView pattern, StringArray inserts) {
  for (std::size_t index = 0; index < inserts.size(); ++index) {
    const String quoted = Concat(u"\"%", ToString(index + 1));
    const std::size_t at = pattern.find(quoted);
    const std::size_t after = at + quoted.size();
    if (at != StringView::npos && after < pattern.size() && (pattern[after] == u'"' || pattern[after] == u'!'))
      inserts[index] = ShortenedValue(inserts[index]);
  }
  return inserts;
}

/// Control characters, and bytes that were no UTF-8, would garble the terminal that shows them.
bool IsShownText(StringView value) {
  return std::ranges::none_of(
      value, [](char16_t c) { return (c < u' ' && c != u'\t' && c != u'\n' && c != u'\r') || c == u'\uFFFD'; });
}

/// A value that a keyword parameter refuses, as its message shows it: one that is no text is not echoed, and one that
/// starts as a definition in JSON but is not JSON says where it goes wrong.
String NotAKeywordText(const GPMessage& message) {
  const String& value = message.inserts[0];
  const String& keywords = message.inserts[1];
  if (!IsShownText(value)) return Format(u"The value given is not text, and is not one of: %s.", keywords);
  if (const StringView given = Trim(value); given.starts_with(u'{')) {
    try {
      const nlohmann::json parsed = nlohmann::json::parse(ToUtf8(given));
    } catch (const nlohmann::json::parse_error& error) {
      return Format(u"The value given starts as a definition in JSON, but is not valid JSON at character %d. Give a "
                    u"valid definition, or one of: %s.",
                    static_cast<int>(error.byte), keywords);
    } catch (const nlohmann::json::out_of_range&) {
      // Valid JSON with a number beyond the range of any: the reader of the definition names its member.
    }
  }
  return MessageText(message.code, message.inserts, message.severity);
}

class MessageList final : public ComObject<IGPMessages> {
 public:
  explicit MessageList(std::function<void(const GPMessage&)> on_append) : on_append_(std::move(on_append)) {}

  void InitializeMessages(std::int32_t parameter_count) override {
    parameter_count_ = std::max(parameter_count, 0);
    messages_.assign(static_cast<std::size_t>(parameter_count_), {});
  }

  const std::vector<GPMessage>& Messages() const override { return messages_; }

  GPMessage Message(std::int32_t parameter) const override {
    if (HasPlaceFor(parameter)) return messages_[static_cast<std::size_t>(parameter)];
    const auto latest = std::ranges::find(messages_.rbegin(), messages_.rend(), parameter, &GPMessage::parameter);
    return latest == messages_.rend() ? GPMessage() : *latest;
  }

  void Add(GPMessage message) override {
    if (message.IsEmpty()) return;
    messages_.push_back(WithText(std::move(message)));
    if (on_append_) on_append_(messages_.back());
  }

  void Replace(std::int32_t parameter, GPMessage message) override {
    message.parameter = parameter;
    if (!HasPlaceFor(parameter)) return Add(std::move(message));
    messages_[static_cast<std::size_t>(parameter)] = WithText(std::move(message));
  }

  bool HasError() const override { return std::ranges::any_of(messages_, &GPMessage::IsError); }

 private:
  static GPMessage WithText(GPMessage message) {
    if (!message.text.empty() || message.code == message::kNone) return message;
    const bool not_a_keyword = message.code == message::kNotInDomain && message.inserts.size() == 2;
    message.text = not_a_keyword ? NotAKeywordText(message) : MessageText(message.code, message.inserts, message.severity);
    // That a name finds nothing says little where the workspace that it is looked up in is missing.
    const auto looked_up = std::ranges::find(kLookedUpNames, message.code, &LookedUpName::code);
    if (looked_up != std::end(kLookedUpNames) && message.inserts.size() > looked_up->insert)
      message.text += MissingWorkspaceNote(message.inserts[looked_up->insert]);
    // The inserts are shown too, with --json.
    message.inserts = ShownInserts(MessagePattern(message.code, message.severity), std::move(message.inserts));
    return message;
  }

  bool HasPlaceFor(std::int32_t parameter) const { return parameter >= 0 && parameter < parameter_count_; }

  std::vector<GPMessage> messages_;
  std::int32_t parameter_count_ = 0;
  std::function<void(const GPMessage&)> on_append_;
};

}  // namespace

String MessageText(message::Code code, const StringArray& inserts, Severity severity) {
  const StringView pattern = MessagePattern(code, severity);
  if (pattern.empty())
    return String(Trim(Concat(u"Message ", ToString(std::int32_t{code}), u". ", Join(inserts, u", "))));
  const StringArray shown = ShownInserts(pattern, inserts);
  return FormatMessageList(Pattern::FromTable(pattern), std::vector<FormatArgument>(shown.begin(), shown.end()));
}

ComPtr<IGPMessages> MakeMessageList(std::function<void(const GPMessage&)> on_append) {
  return MakeObject<MessageList>(std::move(on_append));
}

HRESULT ReportFailure(HRESULT result, IGPMessages& messages, bool with_error_info) {
  if (SUCCEEDED(result)) return result;
  const String description = TakeErrorInfo(result);
  if (result == E_ABORT) {
    if (!std::ranges::count(messages.Messages(), Severity::Abort, &GPMessage::severity))
      messages.AddAbort(u"Cancelled.");
  } else if (with_error_info && !description.empty()) {
    messages.AddText(description, Severity::Error);
  } else if (!messages.HasError()) {
    // A general text adds nothing to an error that already says what went wrong.
    messages.AddText(DescribeFailure(result), Severity::Error);
  }
  return result;
}

}  // namespace trellion
