/*
 * Turns the outcome of a locating run into one message with the counts and up to five rows that
 * were not located, then logs the full list when the message had to cut it short.
 */
#include "src/solve/locating.h"

#include <algorithm>

#include "host/api/server_log.h"

namespace trellion {
namespace {

/// As many as a line of a message can take in.
constexpr std::size_t kNamedInMessage = 5;
constexpr std::int32_t kLogLevel = 5;

String Describe(const UnlocatedRow& row) {
  const String id = Concat(u"ObjectID ", ToString(row.object_id));
  return row.name.empty() ? id : Concat(id, u" (", row.name, u")");
}

}  // namespace

void ReportLocatedCount(std::int32_t located, std::int32_t read, const std::vector<UnlocatedRow>& unlocated,
                        IGPMessages& messages) {
  String text = FormatMessage(text::kLocatedCount, located, read);
  if (!unlocated.empty()) {
    StringArray named;
    for (const UnlocatedRow& row : std::span(unlocated).first(std::min(unlocated.size(), kNamedInMessage)))
      named.push_back(Describe(row));
    // With 7 rows, 5 are named and more is 2; with 5 or fewer it is 0 and the shorter text is
    // used.
    const std::size_t more = unlocated.size() - named.size();
    text += more == 0 ? Format(text::kNotLocatedRows, Join(named, u", "))
                      : Format(text::kNotLocatedRowsAndMore, Join(named, u", "), static_cast<std::int32_t>(more));
  }
  messages.AddText(text, located == read ? Severity::Info : Severity::Warning);

  // Five rows or fewer need no logger, as the message has already named them.
  const auto log = unlocated.size() > kNamedInMessage ? Create<IServerLogger>(clsid::kServerLogger) : nullptr;
  if (!log) return;
  for (const UnlocatedRow& row : unlocated)
    log->LogMessage(kLogLevel, u"ReportLocatedCount", 0, 0, Concat(u"Not located: ", Describe(row), u"."));
}

}  // namespace trellion
