#include "host/analysis/solvers/left_out.h"

#include "host/api/gp_messages.h"
#include "host/api/solver_settings.h"
#include "host/api/solvers.h"
#include "platform/format.h"

namespace trellion {
namespace {

constexpr std::size_t kMostListed = 10;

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

void LeftOut::Add(ObjectId id, StringView name, LocationStatus why) {
  all_unreached_ &= why == LocationStatus::Unreached;
  Add(id, name, Reason(why));
}

void LeftOut::Add(ObjectId id, StringView name, StringView complaint) {
  if (++count_ > kMostListed) return;
  const String label = name.empty() ? String() : Concat(u" (\"", name, u"\")");
  first_complaints_.push_back(Format(u"Row %ld%s of %s %s.", id, label, class_name_, complaint));
}

HRESULT LeftOut::Report(const SolveRequest& request) const {
  if (Any() && !request.settings.ignore_invalid_locations) {
    return Failure(all_unreached_ ? solve_error::kNoSolution : solve_error::kInvalidLocations,
                   first_complaints_.front() + u" Mend it, or let the solve skip invalid locations.");
  }
  Warn(request.messages);
  return S_OK;
}

void LeftOut::Warn(IGPMessages& messages) const {
  for (const String& complaint : first_complaints_) messages.AddText(complaint, Severity::Warning);
  if (count_ > kMostListed) {
    messages.AddText(Format(u"%ld more rows of %s were left out.", count_ - kMostListed, class_name_),
                     Severity::Warning);
  }
}

}  // namespace trellion
