/*
 * Collects a complaint for each row that a solve cannot use, then either warns of them or fails
 * the solve. Add words the complaints and counts them; Report chooses between the two outcomes by
 * the ignore_invalid_locations setting. Both messages name only the first rows and give the number
 * of the rest.
 */
#include "host/analysis/solvers/left_out.h"

#include <algorithm>

#include "host/api/gp_messages.h"
#include "host/api/server_log.h"
#include "host/api/solver_settings.h"
#include "host/api/solvers.h"
#include "platform/activation.h"
#include "platform/format.h"

namespace trellion {
namespace {

constexpr std::size_t kMostListed = 10;
/// As many as the message of a failed solve can take in; the server log lists them all.
constexpr std::size_t kNamedInFailure = 5;
constexpr std::int32_t kLogLevel = 5;

// Worded to follow the name of the row, as the complaints given directly to Add are.
StringView Reason(LocationStatus status) {
  switch (status) {
    case LocationStatus::NotLocated:
      return u"is not located: no street lies within the search tolerance";
    case LocationStatus::ElementMissing:
      return u"lies on a feature that is not in the network; locate it again";
    case LocationStatus::Closed:
      return u"lies where a restriction or a barrier closes the way";
    case LocationStatus::Unreached:
      return u"cannot be reached";
    default:
      return u"has a field whose value cannot be used";
  }
}

}  // namespace

void LeftOut::Add(ObjectId id, StringView name, LocationStatus why, StringView fault) {
  // One row with any other status clears this for good. The other overload leaves it alone, so
  // complaints without a status do not affect the choice of error in Report.
  all_unreached_ &= why == LocationStatus::Unreached;
  Add(id, name, fault.empty() ? Reason(why) : fault);
}

void LeftOut::Add(ObjectId id, StringView name, StringView complaint) {
  ++count_;
  // A row without a name is known by its id alone, with no empty brackets.
  const String label = name.empty() ? String() : Concat(u" (\"", name, u"\")");
  complaints_.push_back(Format(u"Row %ld%s of %s %s.", id, label, class_name_, complaint));
}

HRESULT LeftOut::Report(const SolveRequest& request) const {
  if (Any() && !request.settings.ignore_invalid_locations) {
    // With 8 complaints, 5 are named and the text speaks of 3 more. The log is written only when
    // some go unnamed.
    const std::size_t named = std::min(count_, kNamedInFailure);
    String text = Join(std::span(complaints_).first(named), u" ");
    if (count_ > named) {
      text += Format(u" %ld more rows of %s cannot be used either.", count_ - named, class_name_);
      if (const auto log = Create<IServerLogger>(clsid::kServerLogger)) {
        for (const String& complaint : complaints_) log->LogMessage(kLogLevel, u"LeftOut", 0, 0, complaint);
      }
    }
    return Failure(all_unreached_ ? solve_error::kNoSolution : solve_error::kInvalidLocations,
                   text + (count_ == 1 ? u" Mend it" : u" Mend them") + u", or let the solve skip invalid locations.");
  }
  Warn(request.messages);
  return S_OK;
}

// Adds nothing when there are no complaints, so Report may call it unconditionally.
void LeftOut::Warn(IGPMessages& messages) const {
  for (std::size_t i = 0; i < std::min(count_, kMostListed); ++i) messages.AddText(complaints_[i], Severity::Warning);
  if (count_ > kMostListed) {
    messages.AddText(Format(u"%ld more rows of %s were left out.", count_ - kMostListed, class_name_),
                     Severity::Warning);
  }
}

}  // namespace trellion
